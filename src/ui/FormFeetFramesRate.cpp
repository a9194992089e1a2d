/*
 * Asks which Feet+Frames rate a session used, offering three rates as radio buttons, and remembers
 * the answer in a preference. AskFeetFramesRate parses the stored preference, checks the matching
 * radio if there is one, and runs the dialog modally. On OK it writes the chosen rate back to the
 * preference as text. OK stays disabled until some radio is checked.
 */
#include "FormFeetFramesRate.h"

#include "OrnPrefs.h"
#include "TimeFormats.h"
#include "Widgets.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The position of each rate in this array is its radio's id in the button group, so Rate maps the
// checked id straight back to a value. RadioNames runs parallel to it.
const double Rates[] = {23.976, 24, 25};
const char* const RadioNames[] = {"rate23976radio", "rate24radio", "rate25radio"};
} // namespace

TFeetFramesRateForm::TFeetFramesRateForm(QWidget* owner, const QString& fileName, std::optional<double> rate)
    : QDialog(owner) {
    NameWindow(this, "feetframesrateform", QStringLiteral("Feet+Frames Rate"));
    auto* layout = new QVBoxLayout(this);
    const QString question =
        QStringLiteral("The times of \"%1\" are in Feet+Frames. Pro Tools does not write the session's "
                       "Feet+Frames rate into the export: which rate is set in the session?")
            .arg(QFileInfo(fileName).fileName());
    auto* text = Named(new QLabel(question, this), "questionlabel", question);
    text->setWordWrap(true);
    layout->addWidget(text);
    rates = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* radio = Named(new QRadioButton(FeetFramesRateText(Rates[i]) + QStringLiteral(" fps"), this),
                            RadioNames[i]);
        // The comparison is exact: a radio starts checked only when the stored rate parses to
        // exactly one of these values, otherwise none is.
        radio->setChecked(rate && *rate == Rates[i]);
        rates->addButton(radio, i);
        layout->addWidget(radio);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okbutton = Named(buttons->button(QDialogButtonBox::Ok), "okbutton");
    okbutton->setDefault(true);
    Named(buttons->button(QDialogButtonBox::Cancel), "cancelbutton");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // No rate is taken for granted: OK waits for one.
    okbutton->setEnabled(Rate().has_value());
    connect(rates, &QButtonGroup::idToggled, this, [this] { okbutton->setEnabled(Rate().has_value()); });
    // Focus goes to the checked radio, or to the first one when none is checked, so the arrow keys
    // start from a rate.
    if (QAbstractButton* checked = rates->checkedButton())
        checked->setFocus();
    else
        rates->button(0)->setFocus();
}

std::optional<double> TFeetFramesRateForm::Rate() const {
    const int id = rates->checkedId();
    // checkedId is -1 while no radio is checked, which gives none.
    return id >= 0 ? std::optional<double>(Rates[id]) : std::nullopt;
}

std::optional<double> AskFeetFramesRate(QWidget* owner, const QString& fileName) {
    const TStringPref& remembered = Prefs().FeetFramesRate;
    TFeetFramesRateForm form(owner, fileName, ParseFeetFramesRate(remembered.Value()));
    // Cancel, or OK with no rate, returns none and leaves the preference unchanged.
    if (form.exec() != QDialog::Accepted || !form.Rate()) return std::nullopt;
    remembered.SetValue(FeetFramesRateText(*form.Rate()));
    return form.Rate();
}
