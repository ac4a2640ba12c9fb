#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TfrPaket;

// What a preset becomes after an edit.
struct PresetEdit
{
    QString caption;
    QString group;
    // Two hexadecimal digits per byte, as config.xml keeps it.
    QString hexData;
};

// The dialog fPresetEdit that changes a preset's caption, group and data.
// The data is written either in hexadecimal or in the brace notation of the
// send line (switching converts it), or taken from the packet editor ("Z
// editoru"). Closing with OK is refused, with a message, while the caption
// or the group is empty or the data cannot be read.
class TfPresetEdit : public QDialog
{
    Q_OBJECT

public:
    TfPresetEdit(TfrPaket *editor, QWidget *parent = nullptr);
    ~TfPresetEdit() override;

    // `groups` are offered in the group list.
    void setPreset(const PresetEdit &preset, const QStringList &groups);
    // Valid once the dialog was accepted.
    [[nodiscard]] PresetEdit preset() const { return m_result; }

    // Shows the data in brace notation (true) or in hexadecimal; false,
    // with a message and nothing changed, when the data shown cannot be read.
    bool showAsNotation(bool notation);
    // Takes the packet editor's packet as the data.
    void takeEditorPacket();

    [[nodiscard]] QLineEdit *captionEdit() const { return eCaption; }
    [[nodiscard]] QComboBox *groupBox() const { return cbGroup; }
    [[nodiscard]] QLineEdit *dataEdit() const { return eData; }
    [[nodiscard]] QRadioButton *notationButton() const { return rbNotation; }

    void done(int result) override;

private:
    void FormCreate();
    // The bytes of the data field read in its current form; throws
    // ConversionError when it cannot be read.
    [[nodiscard]] QByteArray dataBytes() const;
    void showBytes(const QByteArray &bytes);
    bool readForm();

    TfrPaket *m_editor;
    PresetEdit m_result;
    bool m_notation = false;

    QLineEdit *eCaption = nullptr;
    QComboBox *cbGroup = nullptr;
    QRadioButton *rbHex = nullptr;
    QRadioButton *rbNotation = nullptr;
    QLineEdit *eData = nullptr;
    QPushButton *bFromEditor = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;
};
