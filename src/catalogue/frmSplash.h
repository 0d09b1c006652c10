#pragma once
// The start-up window: loads the options record, and 600 ms later the remaining
// settings, runs the consistency check when the login asked for it, loads the
// main window and shows the tip of the day.
#include <QDialog>

#include <functional>

class QLabel;
class QTimer;
class DataFolderSync;

class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);
    ~frmSplash() override;

    QTimer* Timer1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* LblSyncronization = nullptr;

    // Completes baseName with the library extension of the picture at sourcePath.
    void getNewfilename(const QString& sourcePath, QString& baseName);

    // Handlers (tests call them directly).
    void Form_Load();
    void Timer1_Timer();
    void LoadSettingsAndSync();
    // The hand-over to the main window (query-unload): runs once.
    void Form_QueryUnload();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    DataFolderSync* m_sync = nullptr;
    bool m_timerRan = false;
    bool m_handedOver = false;
};

// The start-up window while it is loaded (null otherwise).
frmSplash* StartupWindow();
// Unloads the start-up window when it is loaded; its query-unload handler
// shows the main window. The main window's load handler calls it last.
void UnloadStartupWindow();

// The main window's part of the hand-over: load frmMain without showing it,
// and show it. Installed by the main window (until then the start-up window
// loads and shows nothing).
struct MainWindowHandOver {
    std::function<void()> loadMain;
    std::function<void()> showMain;
};
void SetMainWindowHandOver(MainWindowHandOver handOver);
