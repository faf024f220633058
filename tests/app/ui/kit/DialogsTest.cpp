// Sheets, alerts and the confirmation dialog: the keys they answer and the order of their buttons; they and the
// menus are drawn in the appearance of the window they open over.
#include "app/ui/kit/AlertDialog.h"
#include "app/ui/kit/AppearancePalette.h"
#include "app/ui/kit/ConfirmationDialog.h"
#include "app/ui/kit/DestructiveButton.h"
#include "app/ui/kit/PathChoiceDialog.h"
#include "app/ui/kit/PopupMenu.h"
#include "app/ui/kit/SaveFileDialog.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "support/TemporaryDirectory.h"
#include "support/ui/TextContrast.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace pallinor {
namespace {

// The dialogs are driven with key and mouse events or by accepting and rejecting them, and judged
// by signals, visibility, rendered pixels, recorded answers and the files on disk. The sheet's key
// tests share SheetWithButtons, which opens a sheet with one default button and the focus on the
// other. The file and folder tests look up the open dialog among the top-level widgets, and they
// process events after closing it, before they read the answers. listsEntry() polls the dialog's
// list, because its entries arrive in the background.
struct SheetWithButtons {
    // Members are initialised in the order declared: the window must exist before the sheet takes
    // it as parent, and the sheet before its buttons. The window then deletes them all, so none is
    // deleted by hand.
    QWidget window;
    Sheet* sheet = new Sheet(&window);
    QPushButton* other = new QPushButton("Other", sheet);
    QPushButton* create = new QPushButton("Create", sheet);

    SheetWithButtons() {
        auto* layout = new QVBoxLayout(sheet);
        layout->addWidget(other);
        layout->addWidget(create);
        sheet->setDefaultButton(create);
        window.show();
        sheet->open();
        // In a plain QDialog a focused auto-default button takes over Return. With the focus here,
        // the tests can tell whether the sheet keeps to the button it was given.
        other->setFocus();
    }
};

TEST(SheetTest, ReturnPressesTheEnabledDefaultButtonOnlyAndEscapeCancels) {
    SheetWithButtons fixture;
    EXPECT_EQ(fixture.sheet->windowModality(), Qt::WindowModal);
    QSignalSpy created(fixture.create, &QPushButton::clicked);
    QSignalSpy otherClicked(fixture.other, &QPushButton::clicked);

    // With the default button disabled, Return must do nothing at all: neither fall through to the
    // focused button nor close the sheet.
    fixture.create->setEnabled(false);
    QTest::keyClick(fixture.sheet, Qt::Key_Return);
    EXPECT_EQ(created.count(), 0);
    EXPECT_EQ(otherClicked.count(), 0) << "a focused button must not take Return";
    EXPECT_TRUE(fixture.sheet->isVisible());

    fixture.create->setEnabled(true);
    // Enter on the keypad is a key code of its own, apart from Return, and must press the default
    // button as well.
    QTest::keyClick(fixture.sheet, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(created.count(), 1);

    QSignalSpy rejected(fixture.sheet, &QDialog::rejected);
    // No cancel button is set in this test, so Escape rejects the sheet directly.
    QTest::keyClick(fixture.sheet, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(fixture.sheet->isVisible());
}

TEST(SheetTest, EscapePressesTheCancelButtonOnlyWhileItIsEnabled) {
    SheetWithButtons fixture;
    fixture.sheet->setCancelButton(fixture.other);
    // Escape is expected to press the cancel button, and this connection makes that press close
    // the sheet, so the click count and the visibility can both be checked.
    QObject::connect(fixture.other, &QPushButton::clicked, fixture.sheet, &QDialog::reject);
    QSignalSpy cancelled(fixture.other, &QPushButton::clicked);

    fixture.other->setEnabled(false);
    QTest::keyClick(fixture.sheet, Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 0);
    EXPECT_TRUE(fixture.sheet->isVisible()) << "Escape must be inert while the cancel button is disabled";

    fixture.other->setEnabled(true);
    QTest::keyClick(fixture.sheet, Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(fixture.sheet->isVisible());
}

// A sheet is drawn in the appearance of the window it is over, and follows a switch of it.
TEST(SheetTest, TakesTheAppearanceOfItsWindowAndFollowsItsSwitch) {
    QWidget window;
    applyAppearance(&window, AppAppearance::dark);
    // The sheet's parent is a page inside the window, not the window itself, so the appearance
    // must be taken from the window around it.
    auto* page = new QWidget(&window);
    auto* sheet = new Sheet(page);
    auto* label = new QLabel(QStringLiteral("Delete pallinor-demo-built:latest?"), sheet);
    (new QVBoxLayout(sheet))->addWidget(label);
    window.show();
    sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // The first pass checks the dark appearance set above, and its last line switches the window
    // to light while the sheet is open, which the second pass checks. The switch at the end of the
    // second pass changes nothing more.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const QColor expected = appearancePalette(scheme).color(QPalette::Window);
        const QImage image = sheet->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const test::AreaContrast measured =
            test::measuredContrast(image, QRect(label->mapTo(sheet, QPoint(0, 0)), label->size()));
        // A contrast ratio of 1 means equal luminance, so a value below 1.05 means the background
        // is practically the expected one.
        EXPECT_LT(test::contrastRatio(measured.background, expected), 1.05)
            << measured.background.name().toStdString() << " in place of " << expected.name().toStdString();
        EXPECT_GE(measured.ratio, 4.5);
        applyAppearance(&window, AppAppearance::light);
    }
}

// A menu is drawn in the appearance of the window it opens from, and follows a switch of it.
TEST(PopupMenuTest, TakesTheAppearanceOfItsWindowAndFollowsItsSwitch) {
    QWidget window;
    applyAppearance(&window, AppAppearance::dark);
    auto* page = new QWidget(&window);
    // As with the sheet, the menu is made for a page inside the window that carries the
    // appearance.
    QMenu* menu = makePopupMenu(page);
    menu->addAction(QStringLiteral("View Logs"));
    window.show();
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // Dark is checked first; the switch at the end of that pass reaches the open menu before light
    // is checked.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const QImage image = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const test::AreaContrast measured = test::measuredContrast(image, menu->rect());
        // lightness() runs from 0 to 255, so 128 splits it in the middle: the dark menu must fall
        // below it and the light one must not.
        EXPECT_EQ(measured.background.lightness() < 128, scheme == ColorScheme::dark)
            << measured.background.name().toStdString();
        EXPECT_GE(measured.ratio, 4.5);
        applyAppearance(&window, AppAppearance::light);
    }
    menu->close();
}

TEST(ConfirmationDialogTest, CancelComesFirstAndTheRedConfirmButtonKeepsTheSheetOpen) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto* dialog = new ConfirmationDialog("Delete Containers", "Are you sure you want to delete 2 containers?",
                                          "Delete", "trash", &window);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    EXPECT_EQ(dialog->cancelButton()->text(), "Cancel");
    EXPECT_EQ(symbolName(dialog->cancelButton()), "xmark");
    EXPECT_EQ(symbolName(dialog->confirmButton()), "trash");
    EXPECT_LT(dialog->cancelButton()->geometry().right(), dialog->confirmButton()->geometry().left());
    // The order alone would also hold with both buttons at the left, so the confirm button must
    // reach into the last quarter of the width.
    EXPECT_GT(dialog->confirmButton()->geometry().right(), dialog->width() * 3 / 4) << "at the trailing edge";
    const QImage face = dialog->confirmButton()->grab().toImage();
    // The colour is compared exactly, so the sampled point must hit the bare fill: an eighth of
    // the width in, at half height, keeps away from the edge and from the middle of the button.
    EXPECT_EQ(face.pixelColor(face.width() / 8, face.height() / 2).rgb(), destructiveFillColor().rgb());

    QSignalSpy confirmed(dialog, &ConfirmationDialog::confirmed);
    // The key goes to the dialog, not to a button, so this also shows that confirming is what
    // Return does by default.
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_EQ(confirmed.count(), 1);
    EXPECT_TRUE(dialog->isVisible()) << "the caller closes it once its work has returned";

    QSignalSpy rejected(dialog, &QDialog::rejected);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(rejected.count(), 1);
    // The count is still the 1 from Return: cancelling must not confirm as well.
    EXPECT_EQ(confirmed.count(), 1);
}

TEST(AlertDialogTest, ShowsItsTextsAndOKCloses) {
    QWidget window;
    window.show();
    auto* alert = new AlertDialog("Delete Failed", "Delete failed: no such container", &window);
    alert->open();
    EXPECT_EQ(alert->titleLabel()->text(), "Delete Failed");
    EXPECT_EQ(alert->messageLabel()->text(), "Delete failed: no such container");
    EXPECT_EQ(alert->okButton()->text(), "OK");
    QSignalSpy accepted(alert, &QDialog::accepted);
    // Return is sent to the alert itself and must have the same effect as pressing OK.
    QTest::keyClick(alert, Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
}

} // namespace
} // namespace pallinor

namespace pallinor {
namespace {

// The one save dialog open at the moment.
QFileDialog* openSaveDialog() {
    QFileDialog* found = nullptr;
    // A dialog that has been closed can still exist until its deletion runs, so only visible ones
    // count. If several were open, the last one found would win; with none the result is null,
    // which the callers assert against.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            found = dialog;
        }
    }
    return found;
}

TEST(SaveFileDialogTest, AnswersOnceWithTheChosenPathOrNothingWhenCancelled) {
    test::TemporaryDirectory folder;
    QWidget window;
    window.show();
    // The save dialog has to be modal to a window, and this plain QWidget is made the active one
    // for it. The path choice test below covers the case without an active window.
    QApplication::setActiveWindow(&window);
    // Each call of the callback adds one entry, so the final size of 2 shows that each dialog
    // answered exactly once. An entry without a value stands for a cancelled dialog.
    std::vector<std::optional<std::string>> answers;
    const SaveFileRequest request{"Export Container", "Choose where to save the export.", "web.tar"};
    const auto record = [&answers](std::optional<std::string> path) {
        answers.push_back(std::move(path));
    };

    showSaveFileDialog(request, record);
    QFileDialog* dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Export Container");
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel* label) { return label->text() == "Choose where to save the export."; }));
    // The temporary folder makes the expected path known, and it holds no web.tar, so there is no
    // overwrite question to hold up accept().
    dialog->setDirectory(QString::fromStdString(folder.path().string()));
    dialog->selectFile("web.tar");
    // QFileDialog declares accept() protected while QDialog has it public. The call is virtual, so
    // it still runs the file dialog's version.
    static_cast<QDialog*>(dialog)->accept(); // the file dialog's own accept() checks the chosen file
    // Lets queued events run before the next dialog is opened and looked up.
    QCoreApplication::processEvents();

    showSaveFileDialog(request, record);
    dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    QCoreApplication::processEvents();

    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], (folder.path() / "web.tar").string());
    EXPECT_EQ(answers[1], std::nullopt);
}

// Lists the dialog's folder and answers whether the name is among the entries shown.
bool listsEntry(QFileDialog* dialog, const QString& name, int attempts = 200) {
    auto* model = dialog->findChild<QFileSystemModel*>();
    const QModelIndex folder = model->index(dialog->directory().absolutePath());
    // QFileSystemModel reads a folder only on demand and in the background, so the reading is
    // started here and the loop below waits for its result.
    if (model->canFetchMore(folder)) {
        model->fetchMore(folder);
    }
    const auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    // Each failed attempt ends with a wait of 10 ms, so the default of 200 gives up after about
    // two seconds, while 1 means a single look at the list.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        QCoreApplication::processEvents();
        // Rows are read through the view's model and root index, not the file system model, so an
        // entry that the dialog filters out counts as absent.
        const QAbstractItemModel* shown = view->model();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < shown->rowCount(root); ++row) {
            if (shown->index(row, 0, root).data().toString() == name) {
                return true;
            }
        }
        QTest::qWait(10);
    }
    return false;
}

TEST(PathChoiceDialogTest, ChoosesFoldersOnlyOrFilesListsHiddenOnesAndChangesNothingOnDisk) {
    test::TemporaryDirectory folder;
    const auto root = folder.path();
    // The folder app holds an ordinary and a hidden file for the file choice. notes.txt lies
    // beside app, so the folder choice has a file that it must leave out.
    std::filesystem::create_directories(root / "app");
    std::ofstream(root / "app" / "Dockerfile") << "FROM scratch\n";
    std::ofstream(root / "app" / ".hidden") << "x";
    std::ofstream(root / "notes.txt") << "x";
    QMainWindow window;
    window.show();
    std::vector<std::optional<std::string>> answers;
    const auto record = [&answers](std::optional<std::string> path) {
        answers.push_back(std::move(path));
    };

    // No active window: the panel goes over the first main window.
    showPathChoiceDialog({"Select Dockerfile", "Choose the Dockerfile to pass to container build --file.",
                          PathChoiceRequest::Kind::file, (root / "app").string()},
                         record);
    // The lookup takes any visible QFileDialog, so it finds the path panel too.
    QFileDialog* dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), &window);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), (root / "app").string());
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text() == "Choose the Dockerfile to pass to container build --file.";
    }));
    EXPECT_TRUE(listsEntry(dialog, ".hidden"));
    // Child names such as this one belong to Qt's own file dialog; a native one would have no such
    // widgets to find. isHidden() asks about the button's own state, whatever its parents are.
    EXPECT_TRUE(dialog->findChild<QToolButton*>("newFolderButton")->isHidden());
    EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
    // The bare name is typed as a user would, and the answer must still be the full path, joined
    // with the folder the dialog opened in.
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), "Dockerfile");
    static_cast<QDialog*>(dialog)->accept();
    QCoreApplication::processEvents();
    // processEvents() leaves deferred deletions pending when no event loop is running, so they are
    // sent by hand to clear away the first dialog before the second is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(answers.size(), 1u);

    showPathChoiceDialog({"Select Build Context Directory", "Choose the directory to pass as the build context.",
                          PathChoiceRequest::Kind::folder, root.string(), true},
                         record);
    dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    // Unlike in the file choice above, new folders can be made here, so deleting and renaming are
    // checked separately below.
    EXPECT_FALSE(dialog->findChild<QToolButton*>("newFolderButton")->isHidden());
    EXPECT_FALSE(dialog->findChild<QAction*>("qt_delete_action")->isVisible());
    EXPECT_FALSE(dialog->findChild<QAction*>("qt_rename_action")->isVisible());
    // The Delete key in the list deletes nothing.
    auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_TRUE(listsEntry(dialog, "app"));
    // The listing has arrived, since app was just found in it, so one look is enough to show that
    // the file is left out; the default would wait the full two seconds.
    EXPECT_FALSE(listsEntry(dialog, "notes.txt", 1));
    // app is the only folder in root, so the first row is the entry that the Delete key would act
    // on.
    list->setCurrentIndex(list->model()->index(0, 0, list->rootIndex()));
    QTest::keyClick(list, Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(std::filesystem::exists(root / "app"));
    // Rejecting the second dialog must add an answer without a value, not leave the callback
    // uncalled.
    dialog->reject();
    QCoreApplication::processEvents();

    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], (root / "app" / "Dockerfile").string());
    EXPECT_EQ(answers[1], std::nullopt);
}

} // namespace
} // namespace pallinor
