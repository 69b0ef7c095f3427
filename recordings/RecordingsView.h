#pragma once
// The recordings view: the recordings list, its commands and the event information of the
// selected recording.
#include <QObject>
#include <QPoint>
#include <QString>
#include <memory>

namespace qhs {

class frmQuillhavenSuite;

namespace recordings {
class RecordingsList;
class EventInformation;
class RecordingCommands;
class RecordingInfoPanel;
} // namespace recordings

class RecordingsView : public QObject
{
    Q_OBJECT
public:
    explicit RecordingsView(frmQuillhavenSuite &form);
    ~RecordingsView() override;

    // Builds the list, commands and event information over the window's controls and routes the
    // grid's events to them.
    void Bind();
    void GetMovieList();
    // Ends the list's running fetch or date lookup at once (the window's unload).
    void CancelGetMovieList();
    void cToolbarVideoManager_ButtonClick(int index);
    void Timer1_Timer();

    // Null before Bind.
    recordings::RecordingsList *List() const { return m_list.get(); }
    recordings::EventInformation *Information() const { return m_information.get(); }
    recordings::RecordingCommands *Commands() const { return m_commands.get(); }

private:
    void lcGetMovieList_Started();
    void lcGetMovieList_Ended();

    frmQuillhavenSuite &m_form;
    std::unique_ptr<recordings::RecordingInfoPanel> m_panel;
    std::unique_ptr<recordings::RecordingsList> m_list;
    std::unique_ptr<recordings::EventInformation> m_information;
    std::unique_ptr<recordings::RecordingCommands> m_commands;
};

} // namespace qhs
