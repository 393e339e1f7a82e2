#pragma once

#include <QLatin1StringView>
#include <QString>

#include <chrono>

// The site account's password, kept in the desktop's keyring (GNOME Keyring
// or another Secret Service, KWallet on KDE) through QtKeychain, under the
// service kService and the site's host as the key: on the Secret Service, an
// item with the attributes server=nvk and user=<host>. Deleting an ad asks
// for the password, so the user types it once and the keyring keeps it
// across runs.
//
// Each call waits for the keyring, at most the bound given to the
// constructor, in a nested event loop that takes no user input but runs
// timers and posted events: a keyring that shows an unlock prompt no one
// answers must not hang the tool. The store needs a QCoreApplication in its
// thread, with Qt's GLib event dispatcher (the default on Linux), through
// which the Secret Service's answers come.
//
// The first failure of the keyring (none on the bus, access refused, no
// answer within the bound) turns every store to memory for the rest of the
// run: a password written then is kept in memory only and is lost at the
// end of the run, and the keyring is not asked again, since a job given up
// on may still hold QtKeychain's queue, behind which every later job would
// wait out the bound too.
//
// This code writes the password to no file and no log. QtKeychain 0.13
// prints nothing of its own here; its error texts, kept as the diagnostic,
// are the Secret Service's and D-Bus's, which never hold the password.
class TPasswordStore {
public:
    static constexpr QLatin1StringView kService{"nvk"};
    static constexpr std::chrono::milliseconds kDefaultBound{10000};

    enum class TOutcome {
        // Read: the password, from the keyring or from memory.
        Found,
        // Read: the keyring holds no password for the host. A locked keyring
        // whose unlock prompt is dismissed answers so too: QtKeychain cannot
        // tell the two apart.
        NotStored,
        // Read: the keyring could not be used, now or earlier in the run,
        // and memory holds nothing.
        NoKeyring,
    };

    // Where the password that the store last read or wrote is kept.
    enum class TKept {
        Nowhere,
        // Remembered across runs.
        InKeyring,
        // For this run only: the keyring could not be used.
        InMemory,
    };

    struct TReadResult {
        TOutcome outcome = TOutcome::NotStored;
        QString password;
    };

    explicit TPasswordStore(const QString &host, std::chrono::milliseconds bound = kDefaultBound);
    ~TPasswordStore();
    TPasswordStore(const TPasswordStore &) = delete;
    TPasswordStore &operator=(const TPasswordStore &) = delete;

    TReadResult Read();
    // True when the keyring holds the password; false when it is kept in
    // memory only, for this run.
    bool Write(const QString &password);
    // True when the keyring holds no password for the host any more; the
    // memory copy is cleared either way.
    bool Remove();

    TKept Kept() const { return kept_; }
    bool Remembered() const { return kept_ == TKept::InKeyring; }
    // Whether the keyring failed during this run, and why: QtKeychain's
    // error text, or the bound that ran out.
    static bool KeyringFailed();
    static QString Diagnostic();
    // What the window's status line says of the password: « mot de passe
    // non mémorisé » while it is kept in memory only, else nothing.
    QString StatusText() const;

    // Keyring jobs of every store that have not finished, those given up on
    // included; they finish and go on their own.
    static int JobsRunning();

private:
    enum class TJob { Read, Write, Delete };
    enum class TAnswer { Done, NotFound, Failed };

    // Runs one keyring job and waits for it within the bound; a write
    // stores the password, a read's goes to *read.
    TAnswer Run(TJob kind, const QString &password, QString *read);
    void ClearMemory();

    QString host_;
    std::chrono::milliseconds bound_;
    QString memory_;
    TKept kept_ = TKept::Nowhere;
};
