#include "app/frmmain.h"
#include "app/tapplication.h"
#include "journal/journal.h"
#include "keys/keyplatform.h"
#include "keys/qtkeyplatform.h"
#include "stockwindow/stockwindow.h"
#include "waits/messagepump.h"
#include "waits/quitwatcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace {

// The tool's own options (--help, --version, --stock FILE, or a stock file
// alone, as the desktop's "Open with" passes it) are read before any window
// system is reached, so that they answer on a machine without a display.
// Qt's single-dash options (-platform, -style, ...) are left to the
// application object. No option changes what a workflow does.
std::optional<int> ReadCommandLine(int argc, char *argv[], QString *stockFile)
{
    // Qt's own options that take a value, which is no file of ours.
    static const std::string_view qtValueOptions[] = {"-platform",      "-platformpluginpath",
                                                      "-platformtheme", "-plugin",
                                                      "-style",         "-stylesheet",
                                                      "-session",       "-display",
                                                      "-geometry",      "-qwindowgeometry",
                                                      "-qwindowicon",   "-qwindowtitle",
                                                      "-title",         "-name"};
    QStringList ours{QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool qtOption = arg.starts_with("-") && !arg.starts_with("--") && arg != "-h" &&
                              arg != "-v" && arg != "-?";
        if (qtOption) {
            if (std::find(std::begin(qtValueOptions), std::end(qtValueOptions), arg) !=
                std::end(qtValueOptions))
                ++i;
            continue;
        }
        ours.append(QString::fromLocal8Bit(argv[i]));
    }
    if (ours.size() == 1)
        return std::nullopt;
    QCoreApplication::setApplicationName(QStringLiteral("nvk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NVK_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("NVK - Enregistrement d'annonces: fills a classified-ads site's ad form, "
                       "attaches its photos and deletes published ads, in an embedded browser; "
                       "prepares the ads of the cars of a stock file."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption stock(QStringLiteral("stock"),
                                   QStringLiteral("Opens the stock window with this CSV file."),
                                   QStringLiteral("file"));
    parser.addOption(stock);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A stock CSV file to open, as --stock does."),
                                 QStringLiteral("[file]"));
    if (!parser.parse(ours)) {
        std::fprintf(stderr, "nvk: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("nvk %s\n", NVK_VERSION);
        return 0;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1 || (files.size() == 1 && parser.isSet(stock))) {
        std::fprintf(stderr, "nvk: unexpected argument '%s'\n", qPrintable(files.back()));
        return 2;
    }
    *stockFile = parser.isSet(stock) ? parser.value(stock) : files.value(0);
    if (stockFile->isEmpty()) {
        std::fputs("nvk: --stock needs a file\n", stderr);
        return 2;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QString stockFile;
    if (const std::optional<int> answered = ReadCommandLine(argc, argv, &stockFile))
        return *answered;
    TApplication::PrepareEnvironment();
    // The engine's sandbox cannot run as root and is off there: the tool
    // still runs (containers, CI), and says so once.
    if (::geteuid() == 0)
        std::fputs("nvk: warning: running as root, the browser engine's sandbox is off (it cannot "
                   "run as root); run the tool as an ordinary user to keep it\n",
                   stderr);
    TApplication app(argc, argv);
    app.QuitOnTerminationSignals();
    // Keystroke scripts type into the focused widget of the application.
    TQtKeyPlatform keyboard;
    // Once the window is closed the tool is on its way out: a box then would
    // stand alone on the screen with nothing behind it.
    keyboard.SetMessageBox([](const std::string &text, const std::string &caption, unsigned type) {
        if (Stopping())
            return TKeyPlatform::IDOK;
        Journal().ErrorShown(QString::fromStdString(text));
        return TQtKeyPlatform::ShowMessageBox(text, caption, type);
    });
    Journal().Open(TJournal::DefaultPath());
    SetCurrentKeyPlatform(&keyboard);
    int exitCode = 0;
    {
        // The window, and the browser with it, is destroyed before the
        // application object, once every handler has unwound.
        TForm1 form;
        form.show();
        // The stock named on the command line, or the one open last time.
        if (stockFile.isEmpty() && QFileInfo::exists(TStockWindow::LastStock()))
            stockFile = TStockWindow::LastStock();
        if (!stockFile.isEmpty())
            form.OpenStock(QFileInfo(stockFile).absoluteFilePath());
        exitCode = app.exec();
    }
    return exitCode;
}
