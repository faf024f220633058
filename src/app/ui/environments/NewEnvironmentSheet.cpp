/*
 * Collects a name and optional pasted text, and turns them into a new environment set. Each edit
 * is written straight into the page's two strings, and createEnvironment reads those strings
 * rather than the fields. It first has the state make the set, then parses the text and fills the
 * set that is now current. Both ways out, create and reject, clear the strings before the sheet
 * closes, so the next sheet starts empty.
 */
#include "app/ui/environments/NewEnvironmentSheet.h"

#include "app/base/UnicodeText.h"
#include "app/state/AppState.h"
#include "app/ui/environments/ExportOutputParser.h"
#include "app/ui/environments/StyledLabel.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace pallinor {

namespace {

constexpr int margin = 16;
constexpr int sectionSpacing = 16;
constexpr int sheetGroupSpacing = 8;
constexpr int exportMinimumHeight = 200;

constexpr qreal exportBorderOpacity = 0.3;

// Holds the export editor inside a 1-point border in the secondary colour, painted from the palette it has at each
// paint. A style sheet on the editor would cut it off from the sheet's palette: it stayed white in the dark.
class OutlinedField final : public QWidget {
public:
    // Adding the field to the layout makes this widget its parent, whatever parent it had before.
    // The margin of 1 keeps the field off the pixels where the border is drawn.
    OutlinedField(QWidget* field, QWidget* parent)
        : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(field);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QColor border = secondaryTextColor(this);
        border.setAlphaF(exportBorderOpacity);
        QPainter painter(this);
        painter.setPen(border);
        // A 1-pixel pen draws a rectangle one pixel wider and higher than its size. For a widget
        // 100 wide, the adjusted width of 99 covers columns 0 to 99; the full width would put the
        // right edge on column 100, outside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The layout has no parent yet; the sheet's main layout takes it over through addLayout().
QVBoxLayout* makeGroup() {
    auto* group = new QVBoxLayout;
    group->setSpacing(sheetGroupSpacing);
    return group;
}

} // namespace

// Both strings are kept by reference and must outlive the sheet. The fields start from what they
// hold, so an unfinished entry shows again.
NewEnvironmentSheet::NewEnvironmentSheet(AppState& state, std::string& newEnvName, std::string& exportText,
                                         QWidget* parent)
    : Sheet(parent)
    , state_(state)
    , newEnvName_(newEnvName)
    , exportText_(exportText)
    , name_(new QLineEdit(toQString(newEnvName), this))
    , export_(new QPlainTextEdit(this))
    , cancel_(new QPushButton(QStringLiteral("Cancel"), this))
    , create_(new QPushButton(QStringLiteral("Create"), this)) {
    setWindowTitle(QStringLiteral("New Environment"));
    setFixedSize(width, height);
    setAccessibilityIdentifier(this, "env.newEnvironmentSheet");

    QLabel* title = makeStyledLabel(QStringLiteral("New Environment"), TextStyle::title2, this,
                                    {.variant = {.weight = QFont::Bold}});

    name_->setPlaceholderText(QStringLiteral("Environment Name"));
    setAccessibilityIdentifier(name_, "env.newEnvironment.name");
    QVBoxLayout* nameGroup = makeGroup();
    nameGroup->addWidget(
        makeStyledLabel(QStringLiteral("Environment Name"), TextStyle::caption, this, {.secondary = true}));
    nameGroup->addWidget(name_);

    // Set before textChanged is connected. That signal, unlike textEdited, also fires for text set
    // by code, so the order keeps this first fill from being written back.
    export_->setPlainText(toQString(exportText));
    export_->setFont(textStyleFont(TextStyle::body, {.monospaced = true}));
    export_->setFrameShape(QFrame::NoFrame);
    setAccessibilityIdentifier(export_, "env.newEnvironment.export");
    QVBoxLayout* exportGroup = makeGroup();
    exportGroup->addWidget(makeStyledLabel(QStringLiteral("Build from bash/zsh export output"), TextStyle::caption,
                                           this, {.secondary = true}));
    exportGroup->addWidget(makeStyledLabel(QStringLiteral("Paste the output from 'export' command (optional)"),
                                           TextStyle::caption2, this, {.secondary = true}));
    auto* exportBox = new OutlinedField(export_, this);
    exportBox->setMinimumHeight(exportMinimumHeight);
    // The factor of 1 here and the one for the group in the main layout work together: both are
    // needed for the spare height to reach the export box.
    exportGroup->addWidget(exportBox, 1);

    setSymbol(cancel_, "xmark");
    setSymbol(create_, "plus.circle");
    setDefaultButton(create_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(create_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(sectionSpacing);
    layout->addWidget(title);
    layout->addLayout(nameGroup);
    layout->addLayout(exportGroup, 1);
    layout->addLayout(buttons);

    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        newEnvName_ = text.toStdString();
        syncCreateEnabled();
    });
    connect(export_, &QPlainTextEdit::textChanged, this,
            [this] { exportText_ = export_->toPlainText().toStdString(); });
    connect(cancel_, &QPushButton::clicked, this, &NewEnvironmentSheet::reject);
    connect(create_, &QPushButton::clicked, this, &NewEnvironmentSheet::createEnvironment);
    syncCreateEnabled();
}

// A name of three spaces keeps Create disabled, while " dev " enables it.
void NewEnvironmentSheet::syncCreateEnabled() {
    create_->setEnabled(!trimmingBlanks(newEnvName_).empty());
}

// Makes the set, then fills it. The order is fixed: updateCurrentEnvironment() writes to the
// current set, which is the new one only after createNewEnvironment().
void NewEnvironmentSheet::createEnvironment() {
    // This method is public and can be called without the button, so the button's condition is
    // checked again.
    if (trimmingBlanks(newEnvName_).empty()) {
        return;
    }
    // The name as typed, blanks and all.
    state_.createNewEnvironment(newEnvName_);
    if (!trimmingBlanks(exportText_).empty()) {
        std::vector<std::shared_ptr<EnvVarItem>> rows;
        std::vector<const EnvVarItem*> pointers;
        // The rows own the items and the pointers only refer to them. Each item has its own
        // allocation, so earlier pointers stay valid when the vector grows. Pasting "export A=1"
        // and "export A=2" gives two rows in that order; a lone "# note" gives none.
        for (EnvVarItemData& variable : parseExportOutput(exportText_)) {
            rows.push_back(std::make_shared<EnvVarItem>(std::move(variable.key), std::move(variable.value), false));
            pointers.push_back(rows.back().get());
        }
        // Nothing usable leaves the new set empty, saved once.
        if (!pointers.empty()) {
            state_.updateCurrentEnvironment(newEnvName_, pointers);
        }
    }
    // Cleared only now, because the calls above still read both strings. The fields keep their
    // text, but the next sheet is built from the strings.
    newEnvName_.clear();
    exportText_.clear();
    accept();
}

// Clears the page's strings before the base class closes the sheet, so a cancelled entry does not
// come back.
void NewEnvironmentSheet::reject() {
    newEnvName_.clear();
    exportText_.clear();
    Sheet::reject();
}

} // namespace pallinor
