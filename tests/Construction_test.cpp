// Tests of the page's construction: field set-up, the markup load and the wiring of every connection.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"

#include "monitor/MainPage.h"
#include "platform/appmodel/Application.h"
#include "platform/markup/MarkupError.h"
#include "platform/testing/TestBackend.h"
#include "platform/ui/Cast.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Quorvane::MainPage;
using namespace platform::ui;

// Copies ASCII code units and puts a '?' for each other char16_t, so a character held as a
// surrogate pair gives two. The result serves as a label in failure messages; the comparisons
// themselves use the UTF-16 text.
std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Turns a pointer to a member of any element type into one common getter type, so fields of
// different kinds fit in one table. The getter reads the member when it is called, so a row works
// with whichever page it is given and sees the field's present value.
template <typename T>
std::function<std::shared_ptr<FrameworkElement>(const MainPage&)> field(std::shared_ptr<T> MainPage::*m) {
    return [m](const MainPage& page) -> std::shared_ptr<FrameworkElement> {
        return page.*m;
    };
}
template <typename T> std::function<IInspectable()> make() {
    return [] {
        return std::make_shared<T>();
    };
}

// Each connection row with its field and an object of a neighbouring kind that the row must refuse
// (a radio button is a pressable control, but no Button; a text box shows text, but is no TextBlock).
struct Row {
    // The number handed to Connect. The rows run from 2 to 50 without a gap; id 1 has no field and
    // is checked by itself in AnElementOfAnotherKindIsRefusedBeforeAnythingIsStored.
    std::int32_t id;
    // Serves both as the expected Name of the element and as the key for finding it in the page's
    // tree.
    const char16_t* name;
    std::function<std::shared_ptr<FrameworkElement>(const MainPage&)> get;
    std::function<IInspectable()> wrong;
};

// Built on the first call and shared from then on, so it does not depend on the order in which
// static objects are initialised. The tests that use 51 as the first id past the end must move
// with the table when a row is added.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {2, u"LayoutRoot", field(&MainPage::LayoutRoot), make<Border>()},
        {3, u"BBL2TL", field(&MainPage::BBL2TL), make<Border>()},
        {4, u"BBL2TB", field(&MainPage::BBL2TB), make<Rectangle>()},
        {5, u"BBL2BB", field(&MainPage::BBL2BB), make<Rectangle>()},
        {6, u"BBL1LL", field(&MainPage::BBL1LL), make<Border>()},
        {7, u"BBL1LB", field(&MainPage::BBL1LB), make<Rectangle>()},
        {8, u"BBL1RB", field(&MainPage::BBL1RB), make<Rectangle>()},
        {9, u"Canvas1", field(&MainPage::Canvas1), make<Image>()},
        {10, u"tbxQtvMnID1", field(&MainPage::tbxQtvMnID1), make<TextBlock>()},
        {11, u"btnLogFldrSet", field(&MainPage::btnLogFldrSet), make<RadioButton>()},
        {12, u"btnMsr", field(&MainPage::btnMsr), make<RadioButton>()},
        {13, u"btnSave", field(&MainPage::btnSave), make<RadioButton>()},
        {14, u"tblkStatus", field(&MainPage::tblkStatus), make<TextBox>()},
        {15, u"tboxUnit", field(&MainPage::tboxUnit), make<TextBox>()},
        {16, u"btnSz1F", field(&MainPage::btnSz1F), make<RadioButton>()},
        {17, u"btnSz2F", field(&MainPage::btnSz2F), make<RadioButton>()},
        {18, u"tblkSz1F", field(&MainPage::tblkSz1F), make<TextBox>()},
        {19, u"tblkSz2F", field(&MainPage::tblkSz2F), make<TextBox>()},
        {20, u"btnSz1R", field(&MainPage::btnSz1R), make<RadioButton>()},
        {21, u"btnSz2R", field(&MainPage::btnSz2R), make<RadioButton>()},
        {22, u"tblkSz1R", field(&MainPage::tblkSz1R), make<TextBox>()},
        {23, u"tblkSz2R", field(&MainPage::tblkSz2R), make<TextBox>()},
        {24, u"tblkSzVal1", field(&MainPage::tblkSzVal1), make<TextBox>()},
        {25, u"tblkSzVal2", field(&MainPage::tblkSzVal2), make<TextBox>()},
        {26, u"btnSz1SetClr", field(&MainPage::btnSz1SetClr), make<RadioButton>()},
        {27, u"btnSz2SetClr", field(&MainPage::btnSz2SetClr), make<RadioButton>()},
        {28, u"tboxDiv1", field(&MainPage::tboxDiv1), make<TextBox>()},
        {29, u"tboxDiv2", field(&MainPage::tboxDiv2), make<TextBox>()},
        {30, u"bdrUnitDeg", field(&MainPage::bdrUnitDeg), make<Rectangle>()},
        {31, u"OutLine1", field(&MainPage::OutLine1), make<Border>()},
        {32, u"OutLine2", field(&MainPage::OutLine2), make<Border>()},
        {33, u"TBlkSZ1", field(&MainPage::TBlkSZ1), make<TextBox>()},
        {34, u"TBlkSZ2", field(&MainPage::TBlkSZ2), make<TextBox>()},
        {35, u"imgDenpa1", field(&MainPage::imgDenpa1), make<CanvasControl>()},
        {36, u"imgDenchi1", field(&MainPage::imgDenchi1), make<CanvasControl>()},
        {37, u"tblkUnit", field(&MainPage::tblkUnit), make<TextBox>()},
        {38, u"tblkTherm", field(&MainPage::tblkTherm), make<TextBox>()},
        {39, u"TboxQtv2", field(&MainPage::TboxQtv2), make<TextBox>()},
        {40, u"TboxQtv1", field(&MainPage::TboxQtv1), make<TextBox>()},
        {41, u"RBtn_01m", field(&MainPage::RBtn_01m), make<Button>()},
        {42, u"RBtn_02m", field(&MainPage::RBtn_02m), make<Button>()},
        {43, u"RBtn_05m", field(&MainPage::RBtn_05m), make<Button>()},
        {44, u"RBtn_01d", field(&MainPage::RBtn_01d), make<Button>()},
        {45, u"RBtn_05d", field(&MainPage::RBtn_05d), make<Button>()},
        {46, u"RBtn_10d", field(&MainPage::RBtn_10d), make<Button>()},
        {47, u"tblkLogPath", field(&MainPage::tblkLogPath), make<TextBox>()},
        {48, u"imgLogo", field(&MainPage::imgLogo), make<CanvasControl>()},
        {49, u"imgAD", field(&MainPage::imgAD), make<CanvasControl>()},
        {50, u"tboxAD", field(&MainPage::tboxAD), make<TextBox>()},
    };
    return table;
}

// Takes the addresses in row order, so two calls compare equal when each field still points to the
// same element, whatever has changed inside it. The pointers own nothing: use them while the page
// still holds its elements.
std::vector<const FrameworkElement*> fields_of(const MainPage& page) {
    std::vector<const FrameworkElement*> out;
    for (const auto& row : rows())
        out.push_back(row.get(page).get());
    return out;
}

class RecordingSession final : public CanvasDrawingSession {
public:
    // Counts calls and ignores coordinates, colour and width, so a check on this session proves
    // how many lines were drawn but not where.
    void DrawLine(float, float, float, float, Color, float) override { ++lines; }
    int lines = 0;
};

// --- Construction alone (the page is not shown) ------------------------------------------------------

class Construction : public ::testing::Test {
protected:
    // A bare backend without PageTest, because these tests build the page themselves. It must
    // exist before the page does. A page made in a test body is a local variable, so the test's
    // own reference to it is gone before this member is destroyed.
    platform::testing::TestBackend backend;
};

// Reads the fields straight after the constructor returns, with no start-up and no pumping in
// between, so the values are those of construction alone.
TEST_F(Construction, SetsUpEveryFieldBeforeAnythingRuns) {
    auto page = std::make_shared<MainPage>();
    EXPECT_FALSE(page->bMeasure.load());
    EXPECT_FALSE(page->bSZgetRq.load());
    EXPECT_FALSE(page->bSaveRq);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 5; ++column) {
            // The starting text is a single space, not an empty string; the two would not compare
            // equal.
            EXPECT_EQ(page->sLevel_Therme[row][column], u" ") << row << "," << column;
            EXPECT_EQ(page->iLevel_Therme[row][column], 0) << row << "," << column;
        }
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(page->iSelfZero[row][column], 0) << row << "," << column;
    }
    // The temperature text starts as a three-dash placeholder, while the capture buttons put four
    // dashes in the axis texts.
    EXPECT_EQ(page->sTherm_val, u"---");
    for (int point = 0; point < MainPage::iMsrPointMax; ++point) {
        // Empty optionals here mean that no value has been set, which is different from holding an
        // empty text.
        EXPECT_FALSE(page->sMsrPos_ID[point].has_value());
        EXPECT_FALSE(page->BtryLowb[point]);
        EXPECT_EQ(page->BtryLowCunti[point], 0);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(page->Sences[i].has_value());
        // Zero is the state before start-up. A first start sets Sencef[0] to 0.05, as
        // FirstStartSelectsNothing in the division tests checks, so nothing may divide by it
        // before then.
        EXPECT_EQ(page->Sencef[i], 0.0f);
        EXPECT_FALSE(page->RxNob[i]);
    }
    EXPECT_EQ(page->iQtvValx, 0);
    EXPECT_EQ(page->iQtvValy, 0);
    // Joined with || so that one set value is enough to fail the check; the message will not say
    // which of the four it was.
    EXPECT_FALSE(page->sReadLogData || page->sWriteLogData || page->sLogPath || page->sLogmruTkn);
    EXPECT_TRUE(page->_contentLoaded);
    // Start-up, not construction, makes the watcher and the timers.
    EXPECT_FALSE(page->watcher);
    EXPECT_FALSE(page->timer02 || page->timer20);
    // The clock's own count also catches a periodic timer that was created without being kept in
    // timer02 or timer20.
    EXPECT_EQ(backend.clock().periodic_timer_count(), 0u);
}

TEST_F(Construction, EveryFieldHoldsTheShownElementOfItsName) {
    auto page = std::make_shared<MainPage>();
    // Compares pointers, so the page's content must be the very element held in LayoutRoot, not
    // one like it.
    EXPECT_EQ(page->Content(), page->LayoutRoot);
    for (const auto& row : rows()) {
        auto element = row.get(*page);
        // Must be an ASSERT: the next line dereferences the element, so a null field has to end
        // the test here.
        ASSERT_TRUE(element) << narrow(row.name);
        EXPECT_EQ(element->Name(), row.name);
        // The right name alone would also pass for an element that is not in the tree. Looking the
        // name up from the page proves that the field and the tree share one object.
        EXPECT_EQ(find_by_name(*page, row.name), element) << narrow(row.name);
    }
}

TEST_F(Construction, HooksNothingOnTheApplication) {
    auto& app = platform::appmodel::Application::Current();
    // The application object is reached through a global accessor, so the counts are compared
    // before and after instead of being expected to be zero.
    auto suspending = app.suspending_handler_count();
    auto resuming = app.resuming_handler_count();
    // Held in a variable until the checks are done; a temporary would be destroyed at once, and
    // any unhooking on destruction could hide a handler that construction had added.
    auto page = std::make_shared<MainPage>();
    EXPECT_EQ(app.suspending_handler_count(), suspending);
    EXPECT_EQ(app.resuming_handler_count(), resuming);
}

TEST_F(Construction, FailsWhenTheMarkupIsMissing) {
    // Works on a copy of the current backend and changes just the package directory, so the page
    // meets the same services as in the other tests.
    auto moved = platform::backend();
    moved.locations.package_dir = backend.temp_dir();
    // Has to come before the page is made, because construction is what reads the markup from the
    // package directory.
    platform::install_backend(moved);
    EXPECT_THROW(std::make_shared<MainPage>(), platform::markup::MarkupError);
}

TEST_F(Construction, FailsWithInvalidCastWhenTheMarkupGivesAnElementOfAnotherKind) {
    // The real markup with the status text made a text box: it loads, and the page refuses it.
    std::ifstream in(platform::source_package_dir() / "MainPage.xaml", std::ios::binary);
    // The extra parentheses around the first iterator keep C++ from reading this line as the
    // declaration of a function named text.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Includes the closing quote of the name, so a longer name that merely begins with tblkStatus
    // would not match.
    const std::string from = "<TextBlock x:Name=\"tblkStatus\"";
    auto at = text.find(from);
    // Stops the test if the markup no longer contains this exact spelling; replace would otherwise
    // throw out_of_range on npos.
    ASSERT_NE(at, std::string::npos);
    // Changes the opening tag alone, so it relies on the element closing itself. With a separate
    // closing tag the two would no longer match, and the load would fail before the page could
    // refuse the element.
    text.replace(at, from.size(), "<TextBox x:Name=\"tblkStatus\"");
    // The stream is a temporary that is destroyed at the end of the statement, which flushes and
    // closes the file before the page reads it.
    std::ofstream(backend.temp_dir() / "MainPage.xaml", std::ios::binary) << text;
    // The copied markup is to fail on the element's kind, not on a missing picture, so the images
    // go along. Without the recursive option this copies the files directly in the folder, not
    // those in subfolders.
    std::filesystem::copy(platform::source_package_dir() / "images", backend.temp_dir() / "images");
    auto moved = platform::backend();
    moved.locations.package_dir = backend.temp_dir();
    platform::install_backend(moved);
    // The exception type matters: MarkupError would mean that the altered markup did not load at
    // all, so the cast was never reached.
    EXPECT_THROW(std::make_shared<MainPage>(), platform::invalid_cast_error);
}

// --- Connect and its neighbours on a shown page ------------------------------------------------------

class Wiring : public PageTest {
public:
    // For the hook table's checks, which run outside the fixture's own members.
    using PageTest::backend;
    using PageTest::page;
    using PageTest::pump;
    using PageTest::run_for;
    using PageTest::stored;
};

TEST_F(Wiring, ASecondInitializeComponentLoadsAndConnectsNothing) {
    auto before = fields_of(*page);
    auto content = page->Content();
    // The page is already loaded when the fixture hands it over, so this call must return without
    // building a second tree or replacing a field.
    page->InitializeComponent();
    EXPECT_EQ(fields_of(*page), before);
    EXPECT_EQ(page->Content(), content);
    // Connected once, not twice: one press is one toggle.
    page->btnMsr->Press();
    // With two handlers one press would switch measuring on and straight off again, and this would
    // read false.
    EXPECT_TRUE(page->bMeasure.load());
    page->btnMsr->Press();
    EXPECT_FALSE(page->bMeasure.load());
}

TEST_F(Wiring, IdsOutsideTheTableDoNothing) {
    auto before = fields_of(*page);
    // 0 and 51 lie just outside the range 1 to 50 that Connect knows; -1 and 1000 lie well beyond
    // it.
    for (std::int32_t id : {0, 51, -1, 1000}) {
        // Cleared for each id, so that finding it true below proves that Connect sets it even when
        // the id matches nothing.
        page->_contentLoaded = false;
        auto button = std::make_shared<Button>();
        // Carries the name of the real measuring button, so a handler that goes by the sender's
        // name would still react if one had been hooked.
        button->Name(u"btnMsr");
        // Each target is wrapped as IInspectable because the braced list needs a single element
        // type.
        for (const IInspectable& target : {IInspectable(button), IInspectable(std::make_shared<TextBlock>()),
                                           IInspectable(std::make_shared<Grid>())})
            page->Connect(id, target);
        button->Press();
        EXPECT_FALSE(page->bMeasure.load()) << "id " << id;
        EXPECT_TRUE(page->_contentLoaded) << "id " << id;
    }
    EXPECT_EQ(fields_of(*page), before);
}

TEST_F(Wiring, EveryConnectEndsBySettingContentLoaded) {
    // Forced to false first, since the loaded page has it true already and the check would
    // otherwise prove nothing.
    page->_contentLoaded = false;
    page->Connect(14, page->tblkStatus);
    EXPECT_TRUE(page->_contentLoaded);
}

TEST_F(Wiring, AnElementOfAnotherKindIsRefusedBeforeAnythingIsStored) {
    auto before = fields_of(*page);
    // Id 1 has no field to compare, so the refusal is all that can be checked: a Grid is not
    // accepted there.
    EXPECT_THROW(page->Connect(1, std::make_shared<Grid>()), platform::invalid_cast_error);
    for (const auto& row : rows()) {
        SCOPED_TRACE(narrow(row.name));
        // Kept in a variable because the same object is offered to Connect and then pressed below.
        auto wrong = row.wrong();
        EXPECT_THROW(page->Connect(row.id, wrong), platform::invalid_cast_error);
        // Null is refused like a wrong kind, instead of clearing the field.
        EXPECT_THROW(page->Connect(row.id, nullptr), platform::invalid_cast_error);
        // A pressable stand-in got no handler either.
        if (auto pressable = std::dynamic_pointer_cast<ButtonBase>(wrong)) {
            pressable->Name(row.name);
            int writes = backend->settings().write_count();
            pressable->Press();
            // Lets queued work finish, so that a write or dialog made after the press returns is
            // seen by the checks below.
            pump();
            // The three checks cover different handlers: measuring flips the flag, a division
            // choice writes settings, and saving shows a dialog.
            EXPECT_FALSE(page->bMeasure.load());
            EXPECT_EQ(backend->settings().write_count(), writes);
            EXPECT_TRUE(backend->dialogs().shown().empty());
        }
    }
    // Compared once after the whole loop, so a refused call that cleared or replaced any field
    // shows up here.
    EXPECT_EQ(fields_of(*page), before);

    // The refused calls hooked nothing more on the elements already connected.
    page->btnMsr->Press();
    EXPECT_TRUE(page->bMeasure.load());
    page->btnMsr->Press();
    int writes = backend->settings().write_count();
    page->RBtn_01m->Press();
    // One division choice writes two settings, the division and its unit text. A handler hooked
    // twice would give four.
    EXPECT_EQ(backend->settings().write_count() - writes, 2);
}

TEST_F(Wiring, GetBindingConnectorGivesNoneForEveryId) {
    // Runs from 0 to 51, one step past the known ids at each end, and tries each with an element
    // and with null.
    for (std::int32_t id = 0; id <= 51; ++id) {
        EXPECT_EQ(page->GetBindingConnector(id, page->LayoutRoot), nullptr) << id;
        EXPECT_EQ(page->GetBindingConnector(id, nullptr), nullptr) << id;
    }
}

TEST_F(Wiring, CheckingARadioButtonFromTheLogicRunsNoHandler) {
    int writes = backend->settings().write_count();
    // Sets the state from code as start-up may do; were this to run the handler, merely showing a
    // stored choice would write it back.
    page->RBtn_10d->IsChecked(true);
    pump();
    EXPECT_EQ(backend->settings().write_count(), writes);
    EXPECT_FALSE(stored(u"DivSences1").has_value());
    // A user's press on the radio button already checked runs it again.
    page->RBtn_10d->Press();
    // The button was already checked by the code above, so the handler must hang on the press and
    // not on a change of the checked state.
    EXPECT_EQ(stored(u"DivSences1"), u"10.0");
    writes = backend->settings().write_count();
    page->RBtn_10d->Press();
    // Pressing it again writes the same two settings again; an unchanged choice is not skipped.
    EXPECT_EQ(backend->settings().write_count() - writes, 2);
}

TEST_F(Wiring, UnloadedChangesNothing) {
    // Measuring is switched on first, so that there is a scan and a running display for the unload
    // to disturb.
    page->btnMsr->Press();
    auto timers = backend->clock().periodic_timer_count();
    int writes = backend->settings().write_count();
    page->RaiseUnloaded();
    pump();
    EXPECT_TRUE(page->bMeasure.load());
    EXPECT_TRUE(backend->bluetooth().any_scanning());
    EXPECT_EQ(backend->clock().periodic_timer_count(), timers);
    EXPECT_EQ(backend->settings().write_count(), writes);
    // The display tick still runs: a reading arrives and is shown.
    advertise(sensor_name(u"01", 7, 0));
    run_for(200ms);
    // The sensor sends hundredths: 7 arrives and is shown as 0.07. An unload that stopped the
    // timers or the scan would leave the old text.
    EXPECT_EQ(page->TboxQtv1->Text(), u"0.07");
}

// Each of the eighteen hooks, raised once on a fresh page, does its handler's work exactly once.
struct Hook {
    // Becomes part of the test's name, so it must be unique in the list and consist of letters,
    // digits and underscores.
    const char* label;
    std::function<void(Wiring&)> raise_and_check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Hook. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Hook& hook, std::ostream* out) {
    *out << hook.label;
}

// Adds the parameter to the existing fixture, so each hook gets its own fresh page and no earlier
// press can influence its counts.
class EachHook : public Wiring, public ::testing::WithParamInterface<Hook> {};

TEST_P(EachHook, RunsItsHandlerOnce) {
    GetParam().raise_and_check(*this);
}

// Capture buttons: the pressed axis's value text becomes "----", the other keeps its text, and
// the one capture ends in one timeout message.
void capture(Wiring& t, std::shared_ptr<Button> MainPage::*button, bool x_axis) {
    // The two texts differ, so a handler that touched the wrong axis or swapped the values would
    // be noticed.
    t.page->TboxQtv1->Text(u"1.00");
    t.page->TboxQtv2->Text(u"2.00");
    (t.page.get()->*button)->Press();
    EXPECT_EQ(t.page->TboxQtv1->Text(), x_axis ? u"----" : u"1.00");
    EXPECT_EQ(t.page->TboxQtv2->Text(), x_axis ? u"2.00" : u"----");
    // The request stays pending after the press, because no reading has arrived yet.
    EXPECT_TRUE(t.page->bSZgetRq.load());
    // No sensor is advertised, so six seconds take the capture past its time limit.
    t.run_for(6s);
    // Compares the whole list of messages, so a second message from a handler hooked twice would
    // fail as well.
    EXPECT_EQ(t.backend->dialogs().shown(),
              std::vector<std::u16string>{u"新しいデータを受信できませんでした。"});
}

// Set/Clear with both readings there: the offset F - (F - R) / 2 is stored and shown once (a
// second run would clear it again).
void set_zero(Wiring& t, int row) {
    // These are references to the page's own pointers, chosen by row: 0 takes the first axis and 1
    // the second.
    auto& forward = row == 0 ? t.page->tblkSz1F : t.page->tblkSz2F;
    auto& reversed = row == 0 ? t.page->tblkSz1R : t.page->tblkSz2R;
    auto& button = row == 0 ? t.page->btnSz1SetClr : t.page->btnSz2SetClr;
    forward->Text(u"1.00");
    reversed->Text(u"0.50");
    // Hundredths that match the two texts, 1.00 and 0.50. The 999 takes no part in the sum, so an
    // old offset that was stored or shown would stand out.
    t.page->iSelfZero[row] = {100, 50, 999};
    // The readings are put in directly and not captured, so the button is enabled by hand before
    // the press.
    button->IsEnabled(true);
    button->Press();
    // 100 - (100 - 50) / 2 = 75, stored as a whole number of hundredths and shown below as 0.75.
    EXPECT_EQ(t.stored(row == 0 ? u"SzVal1" : u"SzVal2"), u"75");
    // The other axis must have no stored offset, which catches a handler that mixes up the rows.
    EXPECT_FALSE(t.stored(row == 0 ? u"SzVal2" : u"SzVal1").has_value());
    EXPECT_EQ((row == 0 ? t.page->tblkSzVal1 : t.page->tblkSzVal2)->Text(), u"0.75");
}

void division(Wiring& t, std::shared_ptr<RadioButton> MainPage::*radio, std::u16string text) {
    // The stored text looks the same after one run or two, so the number of writes is what shows
    // that the handler ran once.
    int writes = t.backend->settings().write_count();
    (t.page.get()->*radio)->Press();
    EXPECT_EQ(t.stored(u"DivSences1"), text);
    EXPECT_EQ(t.backend->settings().write_count() - writes, 2); // the division and its unit text
}

// The tests are named after the labels, for example
// Connections/EachHook.RunsItsHandlerOnce/btnSave_Click, so a single hook can be chosen with a
// filter.
INSTANTIATE_TEST_SUITE_P(Connections, EachHook,
                         ::testing::Values(Hook{"Page_Unloaded",
                                                [](Wiring& t) {
                                                    // Unloading has no visible result, so this entry
                                                    // checks that raising it leaves the settings alone.
                                                    int writes = t.backend->settings().write_count();
                                                    t.page->RaiseUnloaded();
                                                    t.pump();
                                                    EXPECT_EQ(t.backend->settings().write_count(), writes);
                                                }},
                                           Hook{"Canvas1_Draw",
                                                [](Wiring& t) {
                                                    RecordingSession session;
                                                    t.page->Canvas1->RaiseDraw(session);
                                                    // One draw makes 36 lines; a second handler on the
                                                    // same canvas would bring the count to 72.
                                                    EXPECT_EQ(session.lines, 36);
                                                }},
                                           Hook{"tbxQtvMnID1_TextChanged",
                                                [](Wiring& t) {
                                                    int writes = t.backend->settings().write_count();
                                                    // Setting the text from code does run the change
                                                    // handler, unlike setting IsChecked on a radio
                                                    // button.
                                                    t.page->tbxQtvMnID1->Text(u"42");
                                                    t.pump();
                                                    EXPECT_EQ(t.stored(u"QtvMnID1"), u"42");
                                                    EXPECT_EQ(t.backend->settings().write_count() - writes,
                                                              1);
                                                }},
                                           Hook{"btnLogFldrSet_Click",
                                                [](Wiring& t) {
                                                    // Scripts an answer without a folder, so the handler
                                                    // goes through the picker and has no choice to
                                                    // apply.
                                                    t.backend->picker().script(std::nullopt);
                                                    t.page->btnLogFldrSet->Press();
                                                    t.pump();
                                                    EXPECT_EQ(t.backend->picker().requests().size(), 1u);
                                                }},
                                           Hook{"btnMsr_Click",
                                                [](Wiring& t) {
                                                    t.page->btnMsr->Press();
                                                    // An odd number of runs is needed for true; a second
                                                    // handler would switch it off again.
                                                    EXPECT_TRUE(t.page->bMeasure.load());
                                                }},
                                           Hook{"btnSave_Click",
                                                [](Wiring& t) {
                                                    t.page->btnSave->Press();
                                                    t.pump();
                                                    // Checks the number of messages and not their
                                                    // wording, so this holds for whichever message a
                                                    // save on a fresh page gives.
                                                    EXPECT_EQ(t.backend->dialogs().shown().size(), 1u);
                                                }},
                                           Hook{"btnSz1F_Click",
                                                [](Wiring& t) {
                                                    // True stands for the first axis, whose value text
                                                    // is TboxQtv1; the second axis's buttons pass false
                                                    // and are checked against TboxQtv2.
                                                    capture(t, &MainPage::btnSz1F, true);
                                                }},
                                           Hook{"btnSz1R_Click",
                                                [](Wiring& t) {
                                                    capture(t, &MainPage::btnSz1R, true);
                                                }},
                                           Hook{"btnSz2F_Click",
                                                [](Wiring& t) {
                                                    capture(t, &MainPage::btnSz2F, false);
                                                }},
                                           Hook{"btnSz2R_Click",
                                                [](Wiring& t) {
                                                    capture(t, &MainPage::btnSz2R, false);
                                                }},
                                           Hook{"btnSz1SetClr_Click",
                                                [](Wiring& t) {
                                                    set_zero(t, 0);
                                                }},
                                           Hook{"btnSz2SetClr_Click",
                                                [](Wiring& t) {
                                                    set_zero(t, 1);
                                                }},
                                           Hook{"RBtn_01m_Click",
                                                [](Wiring& t) {
                                                    // The expected text is compared exactly, so the
                                                    // whole-number divisions further down need their
                                                    // decimal, such as 1.0.
                                                    division(t, &MainPage::RBtn_01m, u"0.1");
                                                }},
                                           Hook{"RBtn_02m_Click",
                                                [](Wiring& t) {
                                                    division(t, &MainPage::RBtn_02m, u"0.2");
                                                }},
                                           Hook{"RBtn_05m_Click",
                                                [](Wiring& t) {
                                                    division(t, &MainPage::RBtn_05m, u"0.5");
                                                }},
                                           Hook{"RBtn_01d_Click",
                                                [](Wiring& t) {
                                                    division(t, &MainPage::RBtn_01d, u"1.0");
                                                }},
                                           Hook{"RBtn_05d_Click",
                                                [](Wiring& t) {
                                                    division(t, &MainPage::RBtn_05d, u"5.0");
                                                }},
                                           Hook{"RBtn_10d_Click",
                                                [](Wiring& t) {
                                                    division(t, &MainPage::RBtn_10d, u"10.0");
                                                }}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
