#pragma once
// The recordings order dialog: a copy of the recordings grid that the user reorders by moving rows
// or sorting, and Save, which writes the order into the receiver's /hdd/movie/recordings.epl and
// asks the receiver to reload it.
#include "recordings/RecordingsEpl.h"
#include "tv/RequestGate.h"

#include <QDialog>

class QPushButton;

namespace qhs {
class clsFTP;
}

namespace qhs::ui {
class Grid;
class TabStripBackGroundMain;
} // namespace qhs::ui

namespace qhs::recordings {

class frmSortMovies : public QDialog
{
    Q_OBJECT
public:
    // Where Save puts the new list before it replaces the receiver's file.
    static constexpr const char *kUploadPath = "/hdd/movie/recordings.epl.new";
    static constexpr const char *kRecordingsPath = "/hdd/movie/recordings.epl";

    explicit frmSortMovies(QWidget *parent = nullptr);

    // Copies every row of the recordings view's grid, which shows the list of `receiver`: Save writes
    // to it, and to no other after a profile change.
    void Initialisieren(const ui::Grid &grid, const tv::CommandReceiver &receiver = {});

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void grdMovies_ColumnClick(int col);

    ui::Grid *grdMovies = nullptr;
    QPushButton *Command1 = nullptr; // Close
    QPushButton *Command2 = nullptr; // Down
    QPushButton *Command3 = nullptr; // Up
    QPushButton *Command4 = nullptr; // Save
    QPushButton *Command5 = nullptr; // sort by name
    QPushButton *Command6 = nullptr; // sort by size
    QPushButton *Command7 = nullptr; // sort by date

private:
    void Form_Load();
    void MoveCurrentRow(int by);
    // Writes the rows' list over the receiver's, keeping what its file holds beyond the grid; the
    // file is replaced only by a complete upload. False with the receiver's file unchanged.
    bool UploadRecordingsList(clsFTP &ftp, const QList<EplRow> &rows);

    ui::TabStripBackGroundMain *TabStripBackGroundMain = nullptr;
    tv::CommandReceiver m_receiver;
};

} // namespace qhs::recordings
