#pragma once

#include "browser/sitepolicy.h"

#include <QStringList>
#include <QWebEnginePage>

#include <functional>

class TPageBridge;

// The page of the embedded browser, with the host's settings as a page sees
// them: no dialog boxes of its own, script errors not shown, no new windows.
// Each override is an engine callback and runs inside the bridge's guard.
class TWebPage : public QWebEnginePage {
    Q_OBJECT

public:
    TWebPage(QWebEngineProfile *profile, QObject *parent);

    void SetBridge(TPageBridge *bridge) { bridge_ = bridge; }
    // Where the main frame may go; see TSitePolicy.
    void SetPolicy(const TSitePolicy &policy) { policy_ = policy; }

    // While a workflow runs, a page that asks for the file chooser gets no
    // file and no dialog: the keys the tool types give the page the user
    // activation it needs to ask. Otherwise the user's own click on a file
    // field opens the desktop's file dialog, through FileDialog.
    using TFileDialog = std::function<QStringList(
        FileSelectionMode mode, const QStringList &oldFiles, const QStringList &acceptedMimeTypes)>;
    TFileDialog FileDialog;

signals:
    // The main frame was to go to an address outside the site (a link, a
    // script, a redirect) and stays where it is.
    void navigationRefused(const QUrl &url);
    // Every console message of the page's own scripts, for whoever watches
    // (tests fail on page errors); the user never sees them.
    void consoleMessage(int level, const QString &message, int lineNumber, const QString &sourceId);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceId) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                          const QString &defaultValue, QString *result) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;

private:
    TPageBridge *bridge_ = nullptr;
    TSitePolicy policy_;
};
