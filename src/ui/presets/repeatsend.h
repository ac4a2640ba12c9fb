#pragma once

#include <QDialog>

#include <chrono>
#include <optional>

class QCheckBox;
class QPushButton;
class QSpinBox;

// How often and how many times bytes are sent again and again.
struct RepeatSettings
{
    std::chrono::milliseconds period{1000};
    // 0: until stopped.
    int count = 0;
};

// The dialog fRepeatSend that asks for a period (10 ms to 1 h) and,
// optionally, how many times to send.
class TfRepeatSend : public QDialog
{
    Q_OBJECT

public:
    explicit TfRepeatSend(QWidget *parent = nullptr);
    ~TfRepeatSend() override;

    void setSettings(const RepeatSettings &settings);
    [[nodiscard]] RepeatSettings settings() const;

    // Shows the dialog starting from `initial`; nothing when cancelled.
    [[nodiscard]] static std::optional<RepeatSettings> Ask(QWidget *parent,
                                                           const RepeatSettings &initial);

    [[nodiscard]] QSpinBox *periodBox() const { return sePeriod; }
    [[nodiscard]] QCheckBox *countLimit() const { return cbCount; }
    [[nodiscard]] QSpinBox *countBox() const { return seCount; }
    [[nodiscard]] QPushButton *okButton() const { return bOk; }

private:
    void FormCreate();

    QSpinBox *sePeriod = nullptr;
    QCheckBox *cbCount = nullptr;
    QSpinBox *seCount = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;
};
