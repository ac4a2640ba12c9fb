#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

// Answers the modal dialog of type T the next time one is open, from the
// event loop its exec() runs: `answer` fills it in and closes it.
template <typename T>
void AnswerModal(std::function<void(T *)> answer)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [answer = std::move(answer), poll] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, [poll] { (*poll)(); });
            return;
        }
        answer(dialog);
        // Breaks the cycle of the shared function holding itself.
        QTimer::singleShot(0, [poll] { *poll = nullptr; });
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}
