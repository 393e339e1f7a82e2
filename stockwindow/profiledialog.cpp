/*
 * Edits the advertiser's profile and the account's password in one form. The constructor loads the
 * saved profile and builds a row for each field. Each row is followed by a hidden red label,
 * stored in problems_ under the key the profile uses. Every edit or choice calls ShowProblems,
 * which rebuilds a profile through Profile and shows each label's problem. The departments are
 * refilled whenever the region changes, and accept saves the profile before it sets or forgets the
 * password.
 */
#include "stockwindow/profiledialog.h"

#include "account/accountpassword.h"
#include "photos/uploadcopy.h"
#include "stock/sitelists.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

using TList = TSiteLists::TList;

QLabel *ProblemLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain text keeps a message from being read as rich text. The label stays hidden until
    // ShowProblems gives it a problem.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #b00020"));
    label->hide();
    return label;
}

} // namespace

TProfileDialog::TProfileDialog(TAccountPassword &account, QWidget *parent)
    : QDialog(parent), profile_(TAdvertiserProfile::Load()), account_(account)
{
    setObjectName(QStringLiteral("ProfileDialog"));
    setWindowTitle(QStringLiteral("Profil de l'annonceur"));
    form_ = new QFormLayout;
    name_ = AddLine("EdProfileName", QStringLiteral("&Nom de la société"),
                    QLatin1String(TAdvertiserProfile::kNameKey), profile_.Name);
    siren_ = AddLine("EdProfileSiren", QStringLiteral("N° &SIREN"),
                     QLatin1String(TAdvertiserProfile::kSirenKey), profile_.Siren);
    email_ = AddLine("EdProfileEmail", QStringLiteral("Adresse &e-mail"),
                     QLatin1String(TAdvertiserProfile::kEmailKey), profile_.Email);
    phone_ = AddLine("EdProfilePhone", QStringLiteral("&Téléphone"),
                     QLatin1String(TAdvertiserProfile::kPhoneKey), profile_.Phone);

    const TSiteLists &lists = TSiteLists::Builtin();
    region_ = new QComboBox(this);
    region_->setObjectName(QStringLiteral("CbProfileRegion"));
    for (const TSiteChoice &choice : lists.Choices(TList::Region))
        region_->addItem(choice.Label, choice.Code);
    // A saved region missing from the list gives index -1, so no region is selected and its
    // problem shows.
    region_->setCurrentIndex(region_->findData(profile_.Region));
    department_ = new QComboBox(this);
    department_->setObjectName(QStringLiteral("CbProfileDepartment"));
    form_->addRow(QStringLiteral("&Région"), region_);
    // The region and department rows get their problem labels here, since AddLine builds only line
    // edits.
    problems_.insert(QLatin1String(TAdvertiserProfile::kRegionKey), ProblemLabel(this));
    form_->addRow(QString(), problems_.value(QLatin1String(TAdvertiserProfile::kRegionKey)));
    form_->addRow(QStringLiteral("&Département"), department_);
    problems_.insert(QLatin1String(TAdvertiserProfile::kDepartmentKey), ProblemLabel(this));
    form_->addRow(QString(), problems_.value(QLatin1String(TAdvertiserProfile::kDepartmentKey)));
    // Filled now, so the saved department is selected before the signals are connected below.
    FillDepartments();
    zipCode_ = AddLine("EdProfileZipCode", QStringLiteral("&Code postal"),
                       QLatin1String(TAdvertiserProfile::kZipCodeKey), profile_.ZipCode);
    hosts_ = AddLine("EdProfileHosts", QStringLiteral("Autres &hôtes autorisés"),
                     QLatin1String(TAdvertiserProfile::kHostsKey), profile_.AddedHosts);
    hosts_->setPlaceholderText(QStringLiteral("aucun : le site seul"));
    hosts_->setToolTip(QStringLiteral("Le navigateur ne charge que les pages et les fichiers du "
                                      "site ; ajoutez ici, séparés par des espaces, les hôtes "
                                      "d'où le site tire ses images."));

    photoSize_ = new QComboBox(this);
    photoSize_->setObjectName(QStringLiteral("CbProfilePhotoSize"));
    for (const int side : TUploadCopy::kLongSides) {
        // A side of 0 or less stands for the original size. The item's data is the text the
        // profile keeps: the number, or "originale".
        const QString value = side > 0 ? QString::number(side) : QStringLiteral("originale");
        photoSize_->addItem(side > 0 ? QStringLiteral("%1 pixels").arg(side) : value, value);
    }
    // A saved size not in the list falls back to the first item.
    photoSize_->setCurrentIndex(
        std::max(0, photoSize_->findData(profile_.PhotoLongSide() > 0
                                             ? QString::number(profile_.PhotoLongSide())
                                             : QStringLiteral("originale"))));
    photoSize_->setToolTip(QStringLiteral(
        "Le plus grand côté des photos envoyées : le programme en envoie une copie redressée, "
        "réduite, en JPEG, sans les données de l'appareil ni le lieu de la prise de vue ; "
        "« originale » garde leur taille."));
    form_->addRow(QStringLiteral("Taille des &photos envoyées"), photoSize_);
    photoPause_ = new QSpinBox(this);
    photoPause_->setObjectName(QStringLiteral("SpProfilePhotoPause"));
    photoPause_->setRange(0, TAdvertiserProfile::kMaxPhotoPauseSeconds);
    photoPause_->setSuffix(QStringLiteral(" s"));
    // The pause is shown in whole seconds: 2500 ms shows as 2 s.
    photoPause_->setValue(int(profile_.PhotoPauseMs() / 1000));
    photoPause_->setToolTip(QStringLiteral(
        "Le temps laissé au site après sa réponse à chaque photo, pour un site qui veut un "
        "rythme plus lent ; 0 : la photo suivante part dès la réponse."));
    form_->addRow(QStringLiteral("P&ause après chaque photo"), photoPause_);

    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("EdAccountPassword"));
    password_->setEchoMode(QLineEdit::Password);
    // The field always starts empty, so the placeholder tells whether the user's own password is
    // kept.
    password_->setPlaceholderText(account_.OwnPassword() ? QStringLiteral("le vôtre, inchangé")
                                                         : QStringLiteral("celui du programme"));
    auto *forget = new QPushButton(QStringLiteral("&Oublier"), this);
    forget->setObjectName(QStringLiteral("BtnForgetPassword"));
    forget->setToolTip(QStringLiteral("Revenir au mot de passe du programme"));
    forget->setEnabled(account_.OwnPassword());
    // Forgetting waits for OK: the click only marks forget_, so Cancel leaves the keyring as it
    // was.
    connect(forget, &QPushButton::clicked, this, [this, forget] {
        forget_ = true;
        password_->clear();
        password_->setPlaceholderText(QStringLiteral("celui du programme"));
        forget->setEnabled(false);
    });
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(password_, 1);
    passwordRow->addWidget(forget);
    // The row's field is a layout: its label is given the field itself, so
    // that its Alt key reaches it.
    auto *passwordLabel = new QLabel(QStringLiteral("&Mot de passe du compte"), this);
    passwordLabel->setBuddy(password_);
    form_->addRow(passwordLabel, passwordRow);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TProfileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TProfileDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form_);
    layout->addWidget(buttons);

    // Connected after every field is filled, so building the form sends no change. ShowProblems
    // then runs once for all the fields.
    connect(region_, &QComboBox::currentIndexChanged, this, [this] {
        FillDepartments();
        ShowProblems();
    });
    connect(department_, &QComboBox::currentIndexChanged, this, &TProfileDialog::ShowProblems);
    ShowProblems();
}

QLineEdit *TProfileDialog::AddLine(const char *name, const QString &label, const QString &key,
                                   const QString &value)
{
    // The text is set before textChanged is connected, so the initial value does not run
    // ShowProblems.
    auto *edit = new QLineEdit(value, this);
    edit->setObjectName(QLatin1String(name));
    form_->addRow(label, edit);
    // The key must be the one Problems uses, or the label never shows a problem.
    problems_.insert(key, ProblemLabel(this));
    form_->addRow(QString(), problems_.value(key));
    connect(edit, &QLineEdit::textChanged, this, &TProfileDialog::ShowProblems);
    return edit;
}

void TProfileDialog::FillDepartments()
{
    const QString region = region_->currentData().toString();
    const QString kept =
        department_->count() > 0 ? department_->currentData().toString() : profile_.Department;
    // Blocked so that clearing and refilling do not run ShowProblems on a half-filled list; the
    // region's handler calls it once the list is done.
    const QSignalBlocker blocker(department_);
    department_->clear();
    for (const TSiteChoice &choice : TSiteLists::Builtin().Choices(TList::Department)) {
        if (TSiteLists::Builtin().RegionOf(choice.Code) == region)
            department_->addItem(choice.Code + QStringLiteral(" – ") + choice.Label, choice.Code);
    }
    // A department the region does not list falls back to the region's first department.
    department_->setCurrentIndex(std::max(0, department_->findData(kept)));
}

TAdvertiserProfile TProfileDialog::Profile() const
{
    TAdvertiserProfile profile;
    profile.Name = name_->text().trimmed();
    profile.Siren = siren_->text().trimmed();
    profile.Email = email_->text().trimmed();
    profile.Phone = phone_->text().trimmed();
    profile.Region = region_->currentData().toString();
    profile.Department = department_->currentData().toString();
    profile.ZipCode = zipCode_->text().trimmed();
    profile.AddedHosts = hosts_->text().trimmed();
    // Both are stored as text: the size's data string, and the pause in whole seconds.
    profile.PhotoSize = photoSize_->currentData().toString();
    profile.PhotoPause = QString::number(photoPause_->value());
    return profile;
}

void TProfileDialog::ShowProblems()
{
    // Profile reads the widgets, so nothing is checked while zipCode_ is unset.
    if (!zipCode_)
        return;
    const QMap<QString, QString> problems = Profile().Problems(TSiteLists::Builtin());
    for (auto label = problems_.begin(); label != problems_.end(); ++label) {
        // A key with no problem gives an empty string, which hides its label.
        const QString problem = problems.value(label.key());
        label.value()->setText(problem);
        label.value()->setVisible(!problem.isEmpty());
    }
}

void TProfileDialog::accept()
{
    QString error;
    // A failed save keeps the dialog open and leaves the password untouched.
    if (!Profile().Save(userfiles::SettingsPath(), &error)) {
        QMessageBox::warning(this, windowTitle(), error);
        return;
    }
    // The password goes to the keyring as soon as it is given; an empty
    // field leaves the one there as it is.
    if (!password_->text().isEmpty()) {
        // If setting the password fails, passwordNote_ keeps the account's status text and the
        // dialog still closes.
        if (!account_.Set(password_->text()))
            passwordNote_ = account_.StatusText();
        // Cleared either way, so the typed text does not stay in the field.
        password_->clear();
    } else if (forget_) {
        account_.Forget();
    }
    QDialog::accept();
}
