// SymbolRegistry: the one mapping from the symbol names the screens speak ("play.fill", "trash") to the icons
// the application ships in its resources, since neither the offscreen platform nor many desktop themes carry
// such icons. A control that shows a symbol keeps its name in the property symbolNameProperty, so tests read
// which symbol a control shows. A name without a shipped icon shows the question-mark symbol. Main thread only.
//   setSymbol(startButton, "play.fill");
//   symbolName(startButton);   // "play.fill"
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <Qt>

#include <string_view>
#include <vector>

class QAbstractButton;
class QAction;
class QLabel;
class QObject;

namespace pallinor {

inline constexpr const char* symbolNameProperty = "symbolName";
// The data role in which a row of an item view keeps the name of the symbol it shows.
inline constexpr int symbolNameRole = Qt::UserRole + 0x101;

// True when the application ships an icon for the name.
bool hasSymbol(std::string_view name);
// The names of every shipped icon, sorted.
std::vector<QString> knownSymbols();
// The icon of the name, or the question-mark icon for a name without one.
QIcon symbolIcon(std::string_view name);

// The icon drawn in `tint` in place of its own grey (white marks stay white). A symbol in a theme colour is shown
// with ThemeTintedSymbol, which draws it again when the theme changes.
QPixmap tintedSymbolPixmap(std::string_view name, int pixelSize, const QColor& tint);

// Show the symbol on the control and remember its name there.
void setSymbol(QAbstractButton* button, std::string_view name);
void setSymbol(QAction* action, std::string_view name);
void setSymbol(QLabel* label, std::string_view name, int pixelSize);

// The name set on the object, or an empty text.
QString symbolName(const QObject* object);

} // namespace pallinor
