/*
 * Shows the state of running workflows in a progress bar and a label. Each BeginRun pushes a run
 * and EndRun pops it, while Progress, Steps and Outcome change only the innermost run. Every
 * change goes through Show, which keeps the shown run in shown_ and rebuilds the bar, the tooltip
 * and the elided text from it. Notice and the refused-request count change the display without
 * touching the stack.
 */
#include "app/statusstrip.h"

#include "diagnostics/logging.h"

#include <QLabel>
#include <QProgressBar>

namespace {

constexpr int kBarWidth = 80;
constexpr int kGap = 6;

} // namespace

TStatusStrip::TStatusStrip(QWidget *parent) : QWidget(parent)
{
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("PbSteps"));
    bar_->setAccessibleName(QStringLiteral("Avancement"));
    bar_->setTextVisible(false);
    bar_->setRange(0, 1);
    bar_->setValue(0);
    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("LblStatus"));
    line_->setAccessibleDescription(QStringLiteral("Ce que fait l'outil"));
    line_->setTextFormat(Qt::PlainText);
    Show({QStringLiteral("Prêt"), {}, 0, 0});
}

void TStatusStrip::BeginRun(const QString &workflow)
{
    runs_.push_back({workflow + QStringLiteral(" : en cours"), {}, 0, 0});
    Show(runs_.back());
}

void TStatusStrip::EndRun(const QString &how, const QString &error)
{
    if (runs_.empty())
        return;
    // The ended run keeps its Done, Total and Details, and only its text may change. It stays
    // shown only when no outer run is left to return to.
    TRun ended = runs_.back();
    runs_.pop_back();
    if (how == QLatin1String("stopped")) {
        ended.Text = QStringLiteral("Arrêté");
    } else if (how == QLatin1String("error")) {
        // An error without a box (the tool stops) leaves the line as it was.
        if (!error.isEmpty())
            ended.Text = QStringLiteral("Erreur : ") + error;
    }
    Show(runs_.empty() ? ended : runs_.back());
}

void TStatusStrip::Progress(const QString &Text)
{
    if (runs_.empty())
        return;
    runs_.back().Text = Text;
    Show(runs_.back());
}

void TStatusStrip::Steps(int Done, int Total)
{
    if (runs_.empty())
        return;
    runs_.back().Done = Done;
    runs_.back().Total = Total;
    Show(runs_.back());
}

void TStatusStrip::Outcome(const QString &Text, const QStringList &Details)
{
    if (runs_.empty())
        return;
    runs_.back().Text = Text;
    runs_.back().Details = Details;
    Show(runs_.back());
}

void TStatusStrip::Notice(const QString &Text)
{
    if (runs_.empty())
        Show({Text, {}, 0, 0});
}

void TStatusStrip::Say(const QString &Text)
{
    if (runs_.empty())
        Show({Text, {}, 0, 0});
    else
        Progress(Text);
}

void TStatusStrip::SetRefused(int Count, const QStringList &Hosts)
{
    refused_ = Count;
    refusedHosts_ = Hosts;
    // Showing the current run again rebuilds the tooltip with the new refused count.
    Show(shown_);
}

QString TStatusStrip::RefusedText() const
{
    if (refused_ == 0)
        return {};
    return QStringLiteral("\nRequêtes hors du site refusées depuis le lancement : %1 (%2)")
        .arg(refused_)
        .arg(refusedHosts_.join(QStringLiteral(", ")));
}

QString TStatusStrip::Details() const
{
    return shown_.Details.join(QLatin1Char('\n'));
}

void TStatusStrip::Show(const TRun &run)
{
    if (run.Text != shown_.Text)
        qCDebug(lcWorkflow).noquote() << "status:" << run.Text;
    shown_ = run;
    // With Total 0 the range is 0 to 1 at value 0, which draws an empty bar. Done is capped, so
    // Done 5 of Total 3 shows a full bar.
    bar_->setRange(0, std::max(run.Total, 1));
    bar_->setValue(run.Total > 0 ? std::min(run.Done, run.Total) : 0);
    line_->setToolTip(
        (run.Details.isEmpty() ? run.Text : run.Text + QLatin1Char('\n') + Details()) +
        RefusedText());
    // Screen readers read the line's name: the whole of it, not what fits.
    line_->setAccessibleName(run.Text);
    ShowText();
}

void TStatusStrip::ShowText()
{
    // The label holds only what fits its width, so the text is elided again after each change and
    // each resize.
    line_->setText(line_->fontMetrics().elidedText(shown_.Text, Qt::ElideRight, line_->width()));
}

void TStatusStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int h = height();
    // The bar is 13 pixels high and centred, so with a height of 21 it sits at y 4. The label
    // takes the rest after the gap and never gets a negative width.
    bar_->setGeometry(0, (h - 13) / 2, kBarWidth, 13);
    line_->setGeometry(kBarWidth + kGap, 0, std::max(0, width() - kBarWidth - kGap), h);
    ShowText();
}
