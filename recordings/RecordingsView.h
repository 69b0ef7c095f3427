#pragma once
// The recordings view: the recordings list, its commands and the event information of the
// selected recording.
#include <QObject>
#include <QPoint>
#include <QString>

namespace qhs {

class frmQuillhavenSuite;

class RecordingsView : public QObject
{
    Q_OBJECT
public:
    explicit RecordingsView(frmQuillhavenSuite &form) : m_form(form) {}

    void Bind() {}
    void GetMovieList() {}
    void CreateXMLFilmList2() {}
    void cToolbarVideoManager_ButtonClick(int /*index*/) {}
    void Timer1_Timer() {}

private:
    frmQuillhavenSuite &m_form;
};

} // namespace qhs
