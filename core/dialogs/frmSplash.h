#pragma once
// The splash window shown while the program starts: a start picture and one status line.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>

class QLabel;

namespace qhs {

class frmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);

    // Chooses and shows the start picture for the desktop's look.
    void Initialize();
    // Lets pending events run, then shows the text in the status line.
    void SetCaption(const QString &argText);

    // 0 "NormalColor", 1 "HomeStead", 2 "Metallic", 3 anything else; the style service is not
    // asked on "Windows 2000".
    static int PictureIndex(const QString &osName, const QString &colorScheme);
    // The desktop's colour-scheme name; empty where the desktop has none.
    static QString CurrentColorScheme();

signals:
    // Each text as it is shown.
    void CaptionShown(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    // A message or dialog opened while the splash is topmost would open under it: the splash leaves
    // the topmost band until the last of them has closed.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sizes the status line to its text: wrapped upwards from the bottom edge, and where even that
    // room is too small shortened at its end, so no text runs past the splash's edge.
    void FitStatus();

    QList<QPointer<QWidget>> m_over; // the modal windows the splash left the topmost band for
    std::array<QLabel *, 4> Image_Splash{};
    QLabel *lblStatus;
};

} // namespace qhs
