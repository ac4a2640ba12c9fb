/*
 * Shows information, warning and error messages as plain-text boxes titled with the application
 * name, unless a replacement presenter is installed. RunReportingErrors turns an AppError or
 * std::exception thrown by an operation into an error box.
 */
#include "messagebox.h"

#include "core/apperror.h"

#include <QApplication>
#include <QMessageBox>

namespace {
MessagePresenter &presenter()
{
    // A function-local static, so it is built on first use and SetMessagePresenter works before
    // any message is shown.
    static MessagePresenter instance;
    return instance;
}

// Messages come from language files, errors and file names: plain text,
// never taken for markup.
void ShowPlainBox(QMessageBox::Icon icon, QWidget *parent, const QString &text)
{
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void present(QMessageBox::Icon icon, QWidget *parent, const QString &text)
{
    // An empty std::function tests false, so clearing the presenter brings the modal box back. A
    // replacement presenter is not told the icon.
    if (presenter())
        presenter()(parent, text);
    else
        ShowPlainBox(icon, parent, text);
}
} // namespace

void SetMessagePresenter(MessagePresenter replacement)
{
    presenter() = std::move(replacement);
}

void ShowMessage(QWidget *parent, const QString &text)
{
    present(QMessageBox::Information, parent, text);
}

void ShowWarning(QWidget *parent, const QString &text)
{
    present(QMessageBox::Warning, parent, text);
}

void ShowError(QWidget *parent, const QString &text)
{
    present(QMessageBox::Critical, parent, text);
}

void RunReportingErrors(QWidget *parent, const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const AppError &error) {
        // An AppError shows its own message. Any other std::exception shows what(), read as local
        // 8-bit text. Other exception types are not caught.
        ShowError(parent, error.message());
    } catch (const std::exception &error) {
        ShowError(parent, QString::fromLocal8Bit(error.what()));
    }
}
