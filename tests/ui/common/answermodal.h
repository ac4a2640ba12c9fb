#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <functional>
#include <memory>
#include <type_traits>

// Answers the modal dialog of type T the next time one is open, from the
// event loop its exec() runs: `answer` fills it in and closes it. A dialog
// the answer leaves open (a check in it failed and returned early) is
// rejected, so that the test goes on to report the failure instead of
// waiting on exec(). The looking ends with `scope`, for a dialog that may
// never open.
template <typename T>
void AnswerModal(std::function<void(T *)> answer, QObject *scope = qApp)
{
    static_assert(std::is_base_of_v<QDialog, T>, "answers dialogs only");
    // Only the waiting timer holds the look-out: it goes with the timer
    // once the dialog is answered or the scope ends.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [answer = std::move(answer), self = std::weak_ptr(poll), scope] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, scope, [next = self.lock()] { (*next)(); });
            return;
        }
        const auto closeWhatIsLeftOpen = qScopeGuard([open = QPointer<T>(dialog)] {
            if (open && open->isVisible())
                open->reject();
        });
        answer(dialog);
    };
    QTimer::singleShot(0, scope, [poll] { (*poll)(); });
}
