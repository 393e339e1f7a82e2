#pragma once

#include "stock/advertiserprofile.h"

#include <QDialog>
#include <QMap>

class QComboBox;
class TAccountPassword;
class QLabel;
class QLineEdit;

// The advertiser's profile: what every ad of the company carries (name,
// SIREN, e-mail, phone, region, department, zip code) and how its photos
// are sent (their size, a pause after each), kept in the user's
// configuration file. What is wrong with a field is said next to it as it
// is typed; the profile is kept as the user leaves it. The account's
// password goes to the desktop's keyring, never to the file, and is never
// shown back.
class TProfileDialog : public QDialog {
    Q_OBJECT

public:
    TProfileDialog(TAccountPassword &account, QWidget *parent = nullptr);

    // The profile as the fields hold it now.
    TAdvertiserProfile Profile() const;

    void accept() override;

    // What the status line says once the dialog is closed (« mot de passe
    // non mémorisé »); empty when there is nothing to say.
    const QString &PasswordNote() const { return passwordNote_; }

private:
    void FillDepartments();
    void ShowProblems();
    QLineEdit *AddLine(const char *name, const QString &label, const QString &key,
                       const QString &value);

    TAdvertiserProfile profile_;
    TAccountPassword &account_;
    QLineEdit *password_ = nullptr;
    bool forget_ = false;
    QString passwordNote_;
    QLineEdit *name_ = nullptr;
    QLineEdit *siren_ = nullptr;
    QLineEdit *email_ = nullptr;
    QLineEdit *phone_ = nullptr;
    QComboBox *region_ = nullptr;
    QComboBox *department_ = nullptr;
    QLineEdit *zipCode_ = nullptr;
    QLineEdit *hosts_ = nullptr;
    QComboBox *photoSize_ = nullptr;
    class QSpinBox *photoPause_ = nullptr;
    // Under each field, by the profile's key for it: what is wrong.
    QMap<QString, QLabel *> problems_;
    class QFormLayout *form_ = nullptr;
};
