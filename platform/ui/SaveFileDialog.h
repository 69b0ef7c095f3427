#pragma once
// The program's Save-As file dialog: Qt's own dialog set up as PrepareFileDialog does, in which a
// typed wildcard pattern ("*", "*.ts", "Tatort?.ts", also after a folder) filters the list, as a
// file dialog's name box does, instead of naming a file; the dialog's file types stay.
#include <QFileDialog>

namespace qhs::ui {

class SaveFileDialog : public QFileDialog
{
    Q_OBJECT
public:
    explicit SaveFileDialog(QWidget *parent = nullptr);

    // True when the name holds a wildcard: a pattern, never the name of a file to write.
    static bool IsPattern(const QString &name);

public slots:
    void accept() override;
};

} // namespace qhs::ui
