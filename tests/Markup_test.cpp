// Tests of the markup loader and of the page markup it loads, on the testing backend.
// SPDX-License-Identifier: MIT
#include "platform/appmodel/Application.h"
#include "platform/markup/MarkupLoader.h"
#include "platform/markup/PackageUri.h"
#include "platform/testing/TestBackend.h"
#include "platform/ui/Cast.h"
#include "platform/ui/Elements.h"
#include "platform/ui/Properties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace platform::ui;
using platform::appmodel::Application;
using platform::appmodel::ComponentResourceLocation;
using platform::markup::MarkupError;

std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Binary mode keeps the bytes as they are on disk, which the picture checks need. A file that
// cannot be opened gives an empty string rather than an error, so a missing picture shows up as a
// failed is_png or is_blank_gif.
std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixtures are read from the source tree; the build has to define LM_TEST_SOURCE_DIR as a
// string literal naming the folder that holds "fixtures".
const std::filesystem::path kFixtures = std::filesystem::path(LM_TEST_SOURCE_DIR) / "fixtures" / "markup";

// A page and what the loader handed to its connector, in order.
struct Loaded {
    // Owned by a shared_ptr from the start, because tests compare both the address and the
    // ownership of the object connected under id 1 with this pointer.
    std::shared_ptr<Page> page = std::make_shared<Page>();
    std::vector<std::pair<std::int32_t, IInspectable>> connections;

    // The returned function captures `this`, so it appends to this very object. The Loaded must
    // stay alive and in place until the load is over; a copy made meanwhile would not receive the
    // connections.
    platform::appmodel::ComponentConnector connector() {
        return [this](std::int32_t id, const IInspectable& target) {
            connections.emplace_back(id, target);
        };
    }
};

// Where an element's top-left corner lies in LayoutRoot, and how big it is.
struct Box {
    // Width and height are NaN for an element whose size is left to layout. Then right() and
    // bottom() are NaN too, and each comparison with them is false.
    double left, top, width, height;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    // Edges count as inside, so a box contains itself and a child flush with its parent's border
    // passes. An inner box with a NaN size is never contained.
    bool contains(const Box& inner) const {
        return inner.left >= left && inner.top >= top && inner.right() <= right() &&
               inner.bottom() <= bottom();
    }
};

// Margins add up from the element to (not including) `origin`; every step is placed top-left.
Box box_in(const FrameworkElement& element, const FrameworkElement& origin) {
    // Reads properties only, so no layout pass is needed. An element with margin 5,6 in a parent
    // with margin 220,420 directly under `origin` gets left 225 and top 426. Right and bottom
    // margins are ignored. If `origin` is not an ancestor, the sum silently runs up to the topmost
    // element, which is why callers check Parent() or start from LayoutRoot.
    Box box{0, 0, element.Width(), element.Height()};
    for (const FrameworkElement* node = &element; node != nullptr && node != &origin; node = node->Parent()) {
        box.left += node->Margin().Left;
        box.top += node->Margin().Top;
    }
    return box;
}

// --- The page markup -------------------------------------------------------------------------------

class PageMarkup : public ::testing::Test {
protected:
    // Runs before each test, so each one gets a freshly loaded page and may change it freely. The
    // connector points into the `loaded` member, which outlives the call.
    void SetUp() override {
        Application::LoadComponent(*loaded.page, Uri(u"ms-appx:///MainPage.xaml"),
                                   ComponentResourceLocation::Application, loaded.connector());
    }

    // Returns null after recording the failure, because gtest's fatal assertions cannot be used in
    // a function that returns a value. The failure recorded here does not stop the test; a caller
    // has to assert on the result before using it.
    template <typename T> std::shared_ptr<T> element(std::u16string_view name) const {
        auto found = find<T>(*loaded.page, name);
        if (!found)
            ADD_FAILURE() << "no " << narrow(name) << " of the expected kind in the page";
        return found;
    }

    // Declared before `loaded`, so the backend exists before the page is made and is destroyed
    // after it. Swapping the two members would create the page without a backend.
    platform::testing::TestBackend backend;
    Loaded loaded;
};

// The name is wide because it is compared with Name(), while the kind is a narrow string compared
// with TypeName() by content.
struct ConnectionRow {
    std::int32_t id;
    const char16_t* name;
    const char* kind;
};

// Ids 2 to 50: every named element the page keeps, with the kind its field has.
constexpr ConnectionRow kConnections[] = {
    {2, u"LayoutRoot", "Grid"},        {3, u"BBL2TL", "Rectangle"},      {4, u"BBL2TB", "Border"},
    {5, u"BBL2BB", "Border"},          {6, u"BBL1LL", "Rectangle"},      {7, u"BBL1LB", "Border"},
    {8, u"BBL1RB", "Border"},          {9, u"Canvas1", "CanvasControl"}, {10, u"tbxQtvMnID1", "TextBox"},
    {11, u"btnLogFldrSet", "Button"},  {12, u"btnMsr", "Button"},        {13, u"btnSave", "Button"},
    {14, u"tblkStatus", "TextBlock"},  {15, u"tboxUnit", "TextBlock"},   {16, u"btnSz1F", "Button"},
    {17, u"btnSz2F", "Button"},        {18, u"tblkSz1F", "TextBlock"},   {19, u"tblkSz2F", "TextBlock"},
    {20, u"btnSz1R", "Button"},        {21, u"btnSz2R", "Button"},       {22, u"tblkSz1R", "TextBlock"},
    {23, u"tblkSz2R", "TextBlock"},    {24, u"tblkSzVal1", "TextBlock"}, {25, u"tblkSzVal2", "TextBlock"},
    {26, u"btnSz1SetClr", "Button"},   {27, u"btnSz2SetClr", "Button"},  {28, u"tboxDiv1", "TextBlock"},
    {29, u"tboxDiv2", "TextBlock"},    {30, u"bdrUnitDeg", "Border"},    {31, u"OutLine1", "Rectangle"},
    {32, u"OutLine2", "Rectangle"},    {33, u"TBlkSZ1", "TextBlock"},    {34, u"TBlkSZ2", "TextBlock"},
    {35, u"imgDenpa1", "Image"},       {36, u"imgDenchi1", "Image"},     {37, u"tblkUnit", "TextBlock"},
    {38, u"tblkTherm", "TextBlock"},   {39, u"TboxQtv2", "TextBlock"},   {40, u"TboxQtv1", "TextBlock"},
    {41, u"RBtn_01m", "RadioButton"},  {42, u"RBtn_02m", "RadioButton"}, {43, u"RBtn_05m", "RadioButton"},
    {44, u"RBtn_01d", "RadioButton"},  {45, u"RBtn_05d", "RadioButton"}, {46, u"RBtn_10d", "RadioButton"},
    {47, u"tblkLogPath", "TextBlock"}, {48, u"imgLogo", "Image"},        {49, u"imgAD", "Image"},
    {50, u"tboxAD", "TextBlock"},
};

// The three checks work together: 50 connections, no id twice, and ids 1 to 50 all present leave
// no room for an unexpected id.
TEST_F(PageMarkup, ConnectsEveryConnectionPointOnceWithItsNameAndKind) {
    // 50 is the page under id 1 plus the 49 rows of kConnections. A new named element in the page
    // needs a new row there and a higher count here.
    ASSERT_EQ(loaded.connections.size(), 50u);
    std::set<std::int32_t> ids;
    for (const auto& [id, target] : loaded.connections)
        EXPECT_TRUE(ids.insert(id).second) << "id " << id << " connected twice";

    // Id 1 is the page itself, not a copy or a new page.
    auto first = std::find_if(loaded.connections.begin(), loaded.connections.end(),
                              [](const auto& c) { return c.first == 1; });
    ASSERT_NE(first, loaded.connections.end());
    EXPECT_EQ(first->second.get(), loaded.page.get());

    for (const auto& row : kConnections) {
        SCOPED_TRACE(narrow(row.name));
        // Looked up by id rather than by position, since the connections arrive in document order
        // and the table is sorted by id.
        auto it = std::find_if(loaded.connections.begin(), loaded.connections.end(),
                               [&](const auto& c) { return c.first == row.id; });
        ASSERT_NE(it, loaded.connections.end()) << "id " << row.id << " not connected";
        // The connector hands over plain IInspectable objects, so the cast is needed to reach the
        // type name and the name. The assertion guards the dereferences that follow.
        auto element = std::dynamic_pointer_cast<FrameworkElement>(it->second);
        ASSERT_TRUE(element);
        EXPECT_STREQ(element->TypeName(), row.kind);
        EXPECT_EQ(element->Name(), row.name);
        // The connected object is the one shown in the page, not a detached twin.
        EXPECT_EQ(find_by_name(*loaded.page, row.name), element);
    }
}

TEST_F(PageMarkup, ConnectsInDocumentOrder) {
    // Takes the expected order from the markup text itself, so moving elements about in the page
    // does not require a change here.
    auto text = read_file(platform::source_package_dir() / "MainPage.xaml");
    // Matches the attribute only in this spelling: the x prefix, no blanks around the equals sign,
    // double quotes. An id written in another way would be missing from `in_file` and make the
    // comparison fail.
    std::regex id_attribute(R"re(x:ConnectionId="(\d+)")re");
    std::vector<std::int32_t> in_file;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), id_attribute); it != std::sregex_iterator();
         ++it)
        in_file.push_back(std::stoi((*it)[1]));
    std::vector<std::int32_t> connected;
    for (const auto& connection : loaded.connections)
        connected.push_back(connection.first);
    // Compares whole sequences, including the page's own id. As an element's start tag precedes
    // those of its children, a parent is expected to be connected before what it holds.
    EXPECT_EQ(connected, in_file);
    // Document order is not id order: the bubbles, declared over the scales, carry lower ids.
    EXPECT_FALSE(std::is_sorted(connected.begin(), connected.end()));
}

TEST_F(PageMarkup, StartsInTheStandbyLook) {
    for (auto name : {u"tblkSz1F", u"tblkSz1R", u"tblkSz2F", u"tblkSz2R"}) {
        auto label = element<TextBlock>(name);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->Text(), u"----") << narrow(name);
    }
    auto status = element<TextBlock>(u"tblkStatus");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->Text(), u"測定待機中");
    // as_solid gives null for a brush that is not a solid colour, so the assertion has to come
    // before the colour is read.
    auto* colour = as_solid(status->Foreground());
    ASSERT_NE(colour, nullptr);
    // Alpha comes first: 255 is fully opaque, followed by red 0, green 128 and blue 0.
    EXPECT_EQ(colour->Color(), (Color{255, 0, 128, 0}));
    for (auto name : {u"btnMsr", u"btnSave", u"btnLogFldrSet"}) {
        auto button = element<Button>(name);
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->IsEnabled()) << narrow(name);
    }
}

// Both texts are looked for as parts of the radio button's content, so wording around them may
// change without breaking the test. The unit also tells which choices the unit marker should
// frame.
struct DivisionRow {
    const char16_t* name;
    const char16_t* division;
    const char16_t* unit;
};
constexpr DivisionRow kDivisions[] = {
    {u"RBtn_01m", u"0.1", u"mm/m"}, {u"RBtn_02m", u"0.2", u"mm/m"}, {u"RBtn_05m", u"0.5", u"mm/m"},
    {u"RBtn_01d", u"0.1", u"deg"},  {u"RBtn_05d", u"0.5", u"deg"},  {u"RBtn_10d", u"1.0", u"deg"},
};

TEST_F(PageMarkup, DivisionRadioButtonsFormOneLabelledGroup) {
    std::vector<std::shared_ptr<RadioButton>> radios;
    for (const auto& row : kDivisions) {
        auto radio = element<RadioButton>(row.name);
        ASSERT_TRUE(radio);
        // The table's rows differ in the pair of division and unit: "0.1" occurs with both mm/m
        // and deg, so both parts have to be checked to tell the buttons apart.
        EXPECT_NE(radio->Content().find(row.division), std::u16string::npos) << narrow(row.name);
        EXPECT_NE(radio->Content().find(row.unit), std::u16string::npos) << narrow(row.name);
        EXPECT_FALSE(radio->IsChecked()) << narrow(row.name);
        radios.push_back(radio);
    }
    // Checking any one clears every other, across both rows of the group.
    for (std::size_t pick = 0; pick < radios.size(); ++pick) {
        // Puts the group into a state where something other than `pick` is checked. With pick 0,
        // buttons 1 to 5 are checked in turn and each clears the one before, which leaves button
        // 5. Were the mm/m and deg rows separate groups, button 2 would stay checked as well, and
        // checking button 0 would leave button 5 on and fail the test.
        for (std::size_t other = 0; other < radios.size(); ++other)
            radios[other]->IsChecked(other != pick);
        radios[pick]->IsChecked(true);
        for (std::size_t other = 0; other < radios.size(); ++other)
            EXPECT_EQ(radios[other]->IsChecked(), other == pick)
                << narrow(kDivisions[pick].name) << " checked, " << narrow(kDivisions[other].name);
    }
}

struct BubblePart {
    const char16_t* name;
    double left, top;
};
// The borders sit 3 inside their rectangle: 220,420 against 223,423, and 300,345 against 303,348.
// The second half starts at 324 across or 450 down, which limits the first half to a width of 101
// or a height of 102 if they are not to overlap.
constexpr BubblePart kBubbleParts[] = {
    {u"BBL1LL", 220, 420}, {u"BBL1LB", 223, 423}, {u"BBL1RB", 324, 423},
    {u"BBL2TL", 300, 345}, {u"BBL2TB", 303, 348}, {u"BBL2BB", 303, 450},
};

TEST_F(PageMarkup, BubblesLieAtTheirZeroPositionsInTheDrawingCoordinates) {
    auto root = element<Grid>(u"LayoutRoot");
    auto canvas = element<CanvasControl>(u"Canvas1");
    ASSERT_TRUE(root && canvas);
    // Positions below are measured from LayoutRoot, so it has to be the page's content itself and
    // not something nested deeper with an offset of its own.
    EXPECT_EQ(loaded.page->Content(), root);

    // The drawing's origin is LayoutRoot's origin, which is also the bubbles' margin origin.
    ASSERT_EQ(canvas->Parent(), root.get());
    EXPECT_EQ(canvas->Margin(), (Thickness{0, 0, 0, 0}));
    EXPECT_EQ(canvas->HorizontalAlignment(), HorizontalAlignment::Left);
    EXPECT_EQ(canvas->VerticalAlignment(), VerticalAlignment::Top);

    auto children = root->Children();
    // An element that is not a child yields the number of children, which would rank it above all
    // of them. The check of Parent() in the loop rules that out before the index is used.
    auto index_of = [&](const FrameworkElement* e) {
        return std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == e; }) -
               children.begin();
    };
    for (const auto& part : kBubbleParts) {
        SCOPED_TRACE(narrow(part.name));
        auto e = find_by_name(*root, part.name);
        ASSERT_TRUE(e);
        ASSERT_EQ(e->Parent(), root.get()) << "a bubble part is placed by its own margin alone";
        // The right and bottom margins must be zero too: code that moves a bubble by left and top
        // alone would otherwise carry a hidden offset along.
        EXPECT_EQ(e->Margin(), (Thickness{part.left, part.top, 0, 0}));
        EXPECT_EQ(e->HorizontalAlignment(), HorizontalAlignment::Left);
        EXPECT_EQ(e->VerticalAlignment(), VerticalAlignment::Top);
        // A size left to layout would be NaN and make the containment check below fail without
        // showing why.
        EXPECT_FALSE(std::isnan(e->Width()) || std::isnan(e->Height()));
        // Children are drawn in order, so a higher index lies on top. With the canvas later in the
        // list, its scales would cover the bubbles.
        EXPECT_GT(index_of(e.get()), index_of(canvas.get())) << "drawn over the scales";
        EXPECT_TRUE(box_in(*canvas, *root).contains(box_in(*e, *root)));
    }

    // Each bubble rectangle is 210 long and spans its scale's 60-long ticks across.
    auto x = element<Rectangle>(u"BBL1LL");
    auto y = element<Rectangle>(u"BBL2TL");
    ASSERT_TRUE(x && y);
    // With the rectangle at 220,420 this covers 220 to 430 across; the upright one at 300,345
    // covers 345 to 555 down.
    EXPECT_EQ(x->Width(), 210);
    EXPECT_GE(x->Height(), 60);
    EXPECT_EQ(y->Height(), 210);
    EXPECT_GE(y->Width(), 60);
    // The borders are the two halves inside their rectangle, one after the other.
    auto xl = box_in(*element<Border>(u"BBL1LB"), *root), xr = box_in(*element<Border>(u"BBL1RB"), *root);
    auto yt = box_in(*element<Border>(u"BBL2TB"), *root), yb = box_in(*element<Border>(u"BBL2BB"), *root);
    EXPECT_TRUE(box_in(*x, *root).contains(xl) && box_in(*x, *root).contains(xr));
    // Equality is allowed, so the halves may touch but not overlap: 223 plus the left half's width
    // must not exceed 324.
    EXPECT_LE(xl.right(), xr.left);
    EXPECT_TRUE(box_in(*y, *root).contains(yt) && box_in(*y, *root).contains(yb));
    EXPECT_LE(yt.bottom(), yb.top);
}

// Applies the two marker positions in turn and checks both ways: the choices of the framed unit
// lie wholly inside the marker, and those of the other unit do not.
TEST_F(PageMarkup, UnitMarkerMarginsFrameTheDegreeAndTheMillimetreChoices) {
    auto marker = element<Border>(u"bdrUnitDeg");
    ASSERT_TRUE(marker);
    const FrameworkElement* group = marker->Parent();
    ASSERT_NE(group, nullptr);

    struct Case {
        Thickness margin;
        const char* label;
        std::u16string_view framed;
    };
    // The two margins share the left offset of 35 and differ only in the top, 2 for degrees and 71
    // for mm/m; the marker's size is not touched. They are literals here, so a change to the
    // group's layout has to be made here as well.
    for (const Case& c : {Case{{35, 2, 0, 0}, "degrees", u"deg"}, Case{{35, 71, 0, 0}, "mm/m", u"mm/m"}}) {
        // Setting the property is enough, because box_in reads margins and sizes directly and does
        // not wait for a layout pass.
        marker->Margin(c.margin);
        auto frame = box_in(*marker, *group);
        for (const auto& row : kDivisions) {
            auto radio = element<RadioButton>(row.name);
            ASSERT_TRUE(radio);
            // box_in stops at `group`, so the two boxes can be compared only if the marker and the
            // radio button are both measured from it.
            ASSERT_EQ(radio->Parent(), group) << "the marker and the choices share one container";
            // The unit is compared by content, as one side is a string view. A button partly
            // inside the frame counts as not contained, and so does one without an explicit size.
            EXPECT_EQ(frame.contains(box_in(*radio, *group)), row.unit == c.framed)
                << c.label << " margin, " << narrow(row.name);
        }
    }
}

TEST_F(PageMarkup, FitsTheScreenWithEveryElementInside) {
    auto root = element<Grid>(u"LayoutRoot");
    ASSERT_TRUE(root);
    EXPECT_LE(root->Width(), 1366);
    EXPECT_LE(root->Height(), 768);
    Box area{0, 0, root->Width(), root->Height()};
    // A std::function, because the visitor calls itself and a lambda has no name to do so by. It
    // receives a parent and checks the children, so LayoutRoot itself is only measured by the size
    // limits above.
    std::function<void(const FrameworkElement&)> visit = [&](const FrameworkElement& parent) {
        for (const auto& child : parent.Children()) {
            std::string what = child->TypeName() + std::string(" ") + narrow(child->Name());
            // These two checks are what makes box_in valid for the element: with another alignment
            // the left and top margins would not give its position.
            EXPECT_EQ(child->HorizontalAlignment(), HorizontalAlignment::Left) << what;
            EXPECT_EQ(child->VerticalAlignment(), VerticalAlignment::Top) << what;
            auto box = box_in(*child, *root);
            // An element sized by layout, such as a text block, is reduced to its top-left corner.
            // That corner must still lie in the area, but how far its content reaches is not
            // tested. One missing dimension is enough to drop both, as NaN would make contains()
            // false.
            if (std::isnan(box.width) || std::isnan(box.height)) {
                box.width = 0;
                box.height = 0;
            }
            EXPECT_TRUE(area.contains(box)) << what;
            visit(*child);
        }
    };
    visit(*root);
}

TEST_F(PageMarkup, ValuesShowLarge) {
    for (auto name : {u"TboxQtv1", u"TboxQtv2"}) {
        auto value = element<TextBlock>(name);
        ASSERT_TRUE(value);
        // The limit is a minimum, so the font may grow without a change here.
        EXPECT_GE(value->FontSize(), 36) << narrow(name);
    }
}

// --- Pictures -----------------------------------------------------------------------------------------

bool is_png(const std::string& bytes) {
    // A PNG starts with an 8-byte signature, then the first chunk's 4-byte length and its type at
    // offset 12, which must be IHDR. Length 24 takes in the width and height that follow. The size
    // test comes first, so an empty string from read_file is simply not a PNG.
    return bytes.size() > 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
           bytes.compare(12, 4, "IHDR") == 0;
}

// The single pixel of a 1 x 1 GIF is the transparent colour: the graphic control extension marks an
// index transparent, and the image's LZW data (after its clear code) holds that index.
bool is_blank_gif(const std::string& bytes) {
    // 13 bytes are the 6-byte signature and the 7-byte screen descriptor. Checking the length
    // first keeps the fixed offsets read below within the string.
    if (bytes.size() < 13 || bytes.compare(0, 6, "GIF89a") != 0)
        return false;
    // GIF numbers are little-endian. The casts to unsigned char matter where char is signed: a
    // byte such as 0xF9 would otherwise be widened to a negative number and spoil the combined
    // value.
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
    };
    if (u16(6) != 1 || u16(8) != 1)
        return false;
    // The blocks begin after the header and, if bit 7 of the flags is set, after the global colour
    // table of 3 bytes for each of 2^(n+1) colours. With n = 0 this skips 3 << 1 = 6 bytes and
    // starts at 19.
    std::size_t at = 13;
    auto flags = static_cast<unsigned char>(bytes[10]);
    if (flags & 0x80)
        at += 3u << ((flags & 7) + 1);
    // -1 stands for no transparent index, which no real index of 0 to 255 can equal.
    int transparent = -1;
    while (at < bytes.size()) {
        auto tag = static_cast<unsigned char>(bytes[at]);
        // The graphic control extension takes 8 bytes: introducer, label, block size, flags, two
        // bytes of delay, the transparent index and a terminator. The index at offset 6 counts
        // only if bit 0 of the flags is set. It precedes the image it applies to, so it is known
        // once the image is reached.
        if (tag == 0x21 && at + 7 < bytes.size() && static_cast<unsigned char>(bytes[at + 1]) == 0xF9) {
            if (bytes[at + 3] & 1)
                transparent = static_cast<unsigned char>(bytes[at + 6]);
            at += 8;
        } else if (tag == 0x2C && at + 13 < bytes.size()) {
            // The image descriptor is 10 bytes long; without a local colour table the LZW minimum
            // code size follows at offset 10, the length of the first data block at 11 and the
            // data from 12.
            int min_code = bytes[at + 10];
            std::uint32_t stream =
                static_cast<unsigned char>(bytes[at + 12]) | static_cast<unsigned char>(bytes[at + 13]) << 8;
            // Codes start one bit wider than the minimum code size and are packed from the low bit
            // up. With a size of 2, codes are 3 bits wide and the clear code is 4. Data bytes 0x44
            // 0x01 form 0x0144: the low 3 bits are 4, the clear code, and the next 3 bits are 0,
            // so the pixel has index 0.
            int width = min_code + 1;
            std::uint32_t mask = (1u << width) - 1;
            std::uint32_t clear = 1u << min_code;
            std::uint32_t first = stream & mask, second = (stream >> width) & mask;
            std::uint32_t pixel = first == clear ? second : first;
            return transparent >= 0 && pixel == static_cast<std::uint32_t>(transparent);
        } else {
            // Any other block ends the search, as its length is not worked out here. A GIF with,
            // say, a comment extension before its image therefore counts as not blank.
            return false;
        }
    }
    // Reached when the data ends before an image block, for example right after the colour table.
    return false;
}

TEST_F(PageMarkup, PicturesComeFromThePackage) {
    // Starts from the page rather than from LayoutRoot and goes through all descendants, so a
    // picture added anywhere in the page is covered without being listed here.
    std::function<void(const FrameworkElement&)> visit = [&](const FrameworkElement& parent) {
        for (const auto& child : parent.Children()) {
            if (auto image = std::dynamic_pointer_cast<Image>(child)) {
                auto address = image->SourceUri();
                EXPECT_TRUE(address.starts_with(u"ms-appx:///images/")) << narrow(image->Name());
                // Resolving to a file and reading its bytes proves more than the address does: a
                // missing file reads as empty and matches neither format.
                auto file = platform::markup::resolve_package_uri(address);
                auto bytes = read_file(file);
                EXPECT_TRUE(is_png(bytes) || bytes.starts_with("GIF89a")) << file;
            }
            visit(*child);
        }
    };
    visit(*loaded.page);

    // The status icons start blank.
    for (auto name : {u"imgDenpa1", u"imgDenchi1"}) {
        auto image = element<Image>(name);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->SourceUri(), u"ms-appx:///images/DmyClr.gif") << narrow(name);
    }
}

// Needs no page and no backend, since it reads the files straight from the source package. It
// covers pictures that the freshly loaded page need not refer to yet.
TEST(Pictures, StatusPicturesArePicturesAndTheBlankOneIsTransparent) {
    auto images = platform::source_package_dir() / "images";
    EXPECT_TRUE(is_blank_gif(read_file(images / "DmyClr.gif")));
    for (auto name : {"Denchi_Gd.png", "Denchi_Ng2.png", "Denpa_Ng2.png"})
        EXPECT_TRUE(is_png(read_file(images / name))) << name;
}

// --- Value forms -------------------------------------------------------------------------------------

constexpr const char* kPageOpen =
    "<Page xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\"\n"
    "      xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\"><Grid>\n";
// The leading newline ends the line of the tested element. A tag left open there runs on into this
// text, which is why its fault may be reported on a later line than 3.
constexpr const char* kPageClose = "\n</Grid></Page>\n";

// Each load() overwrites the same file and replaces `loaded`, so one test can run through many
// cases without a result leaking from one into the next.
class GeneratedMarkup : public ::testing::Test {
protected:
    // Loads one element on line 3 of a page markup.
    void load(const std::string& element) {
        file = backend.temp_dir() / "Case.xaml";
        std::ofstream(file, std::ios::binary) << kPageOpen << element << kPageClose;
        // Comes before the load, so after a throw `loaded` shows only what this case did. The
        // connector is taken afterwards, from the member that stays in place.
        loaded = Loaded{};
        platform::markup::load_markup(*loaded.page, loaded.page, file, u"ms-appx:///Case.xaml",
                                      loaded.connector());
    }
    // Gives null after recording a failure if the content is not a grid with exactly one child, so
    // callers assert on the result before using it.
    std::shared_ptr<FrameworkElement> only() const {
        auto root = std::dynamic_pointer_cast<Grid>(loaded.page->Content());
        if (!root || root->Children().size() != 1) {
            ADD_FAILURE() << "expected one element";
            return nullptr;
        }
        return root->Children().front();
    }

    platform::testing::TestBackend backend;
    std::filesystem::path file;
    Loaded loaded;
};

// `holds` receives the element as its base type; a case that needs more than the common properties
// casts it with kind().
struct ValueCase {
    const char* label;
    const char* element;
    std::function<bool(const FrameworkElement&)> holds;
};

// The pointer form of dynamic_cast yields null for another kind instead of throwing; the drawing
// control case uses that as its check.
template <typename T> const T* kind(const FrameworkElement& e) {
    return dynamic_cast<const T*>(&e);
}
// {1, 2, 3, 4} is a colour that none of the cases expects, so a brush that is not solid fails the
// comparison instead of passing by chance.
Color colour_of(const std::shared_ptr<Brush>& brush) {
    auto* solid = as_solid(brush);
    return solid ? solid->Color() : Color{1, 2, 3, 4};
}

TEST_F(GeneratedMarkup, ReadsEveryValueForm) {
    const ValueCase cases[] = {
        {"one margin for all sides", R"(<Border Margin="5"/>)",
         [](auto& e) {
             return e.Margin() == Thickness{5, 5, 5, 5};
         }},
        {"horizontal and vertical margin", R"(<Border Margin="3,4"/>)",
         [](auto& e) {
             // Two numbers stand for left and right, then top and bottom: "3,4" gives 3, 4, 3, 4.
             return e.Margin() == Thickness{3, 4, 3, 4};
         }},
        {"four margins with blanks", R"(<Border Margin=" 1 2  3 4 "/>)",
         [](auto& e) {
             return e.Margin() == Thickness{1, 2, 3, 4};
         }},
        {"fractional margins", R"(<Border Margin="0.5,1.25,-2,0"/>)",
         [](auto& e) {
             return e.Margin() == Thickness{0.5, 1.25, -2, 0};
         }},
        {"size", R"(<Border Width="12.5" Height="Auto"/>)",
         [](auto& e) {
             // "Auto" is stored as NaN, which equals nothing, not even itself, so it has to be
             // tested with isnan.
             return e.Width() == 12.5 && std::isnan(e.Height());
         }},
        {"alignment", R"(<Border HorizontalAlignment="Right" VerticalAlignment="Center"/>)",
         [](auto& e) {
             return e.HorizontalAlignment() == HorizontalAlignment::Right &&
                    e.VerticalAlignment() == VerticalAlignment::Center;
         }},
        {"colour with alpha", R"(<Border Background="#99A1D6FB"/>)",
         [](auto& e) {
             return colour_of(kind<Border>(e)->Background()) == Color{0x99, 0xA1, 0xD6, 0xFB};
         }},
        {"opaque colour", R"(<Border Background="#ff0080"/>)",
         [](auto& e) {
             // Six digits carry no alpha and are taken as opaque: ff0080 becomes 255, 255, 0,
             // 0x80. Lower-case digits are accepted.
             return colour_of(kind<Border>(e)->Background()) == Color{255, 255, 0, 0x80};
         }},
        {"named colour", R"(<Border BorderBrush="Transparent" BorderThickness="2" CornerRadius="4,4,4,4"/>)",
         [](auto& e) {
             auto* b = kind<Border>(e);
             // CornerRadius is kept as one number, so four entries are accepted only when they are
             // equal; the refusal cases hold the uneven counterpart.
             return colour_of(b->BorderBrush()) == Colors::Transparent() &&
                    b->BorderThickness() == Thickness{2, 2, 2, 2} && b->CornerRadius() == 4;
         }},
        {"rectangle",
         R"(<Rectangle Fill="White" Stroke="Black" StrokeThickness="1.5" RadiusX="3" RadiusY="2"/>)",
         [](auto& e) {
             auto* r = kind<Rectangle>(e);
             return colour_of(r->Fill()) == Colors::White() && colour_of(r->Stroke()) == Colors::Black() &&
                    r->StrokeThickness() == 1.5 && r->RadiusX() == 3 && r->RadiusY() == 2;
         }},
        {"text with an entity and kanji",
         R"(<TextBlock Text="測 &amp; 定" FontSize="20" FontWeight="Bold"/>)",
         [](auto& e) {
             auto* t = kind<TextBlock>(e);
             return t->Text() == u"測 & 定" && t->FontSize() == 20 && t->FontWeight() == 700;
         }},
        {"numeric weight and alignment", R"(<TextBlock FontWeight="600" TextAlignment="Center"/>)",
         [](auto& e) {
             auto* t = kind<TextBlock>(e);
             // The markup does not mention wrapping, so this also fixes NoWrap as the default.
             return t->FontWeight() == 600 && t->TextAlignment() == TextAlignment::Center &&
                    t->TextWrapping() == TextWrapping::NoWrap;
         }},
        {"wrapping text", R"(<TextBlock TextWrapping=" wrap "/>)",
         [](auto& e) {
             // The value is written with blanks and in lower case: enumeration words are trimmed
             // and matched without regard to case.
             return kind<TextBlock>(e)->TextWrapping() == TextWrapping::Wrap;
         }},
        {"text that does not wrap", R"(<TextBlock TextWrapping="NoWrap"/>)",
         [](auto& e) {
             return kind<TextBlock>(e)->TextWrapping() == TextWrapping::NoWrap;
         }},
        {"disabled button", R"(<Button Content="保存" IsEnabled="False" FontSize="18"/>)",
         [](auto& e) {
             auto* b = kind<Button>(e);
             return b->Content() == u"保存" && !b->IsEnabled() && b->FontSize() == 18;
         }},
        {"checked radio button", R"(<RadioButton GroupName="G" IsChecked="true"/>)",
         [](auto& e) {
             auto* r = kind<RadioButton>(e);
             return r->GroupName() == u"G" && r->IsChecked();
         }},
        {"text box", R"(<TextBox MaxLength="2" Background="#FF000000"/>)",
         [](auto& e) {
             auto* t = kind<TextBox>(e);
             return t->MaxLength() == 2 && colour_of(t->Background()) == Colors::Black() && t->Text().empty();
         }},
        {"relative picture", R"(<Image Source="images/DmyClr.gif" Stretch="Fill"/>)",
         [](auto& e) {
             auto* i = kind<Image>(e);
             // The stored address is already absolute. The picture has to exist in the package as
             // well, since the loader refuses one that it cannot find.
             return i->SourceUri() == u"ms-appx:///images/DmyClr.gif" && i->Stretch() == Stretch::Fill;
         }},
        {"rooted picture", R"(<Image Source="/images/Denchi_Gd.png"/>)",
         [](auto& e) {
             return kind<Image>(e)->SourceUri() == u"ms-appx:///images/Denchi_Gd.png";
         }},
        {"package picture", R"(<Image Source="MS-APPX:///images/Denpa_Ng2.png"/>)",
         [](auto& e) {
             // An address that already names the package scheme keeps its spelling, while the
             // scheme itself is recognised in capitals too.
             return kind<Image>(e)->SourceUri() == u"MS-APPX:///images/Denpa_Ng2.png";
         }},
        {"drawing control and names",
         R"(<c:CanvasControl xmlns:c="using:Microsoft.Graphics.Canvas.UI.Xaml" x:Name="Draw" Width="10"/>)",
         [](auto& e) {
             return kind<CanvasControl>(e) != nullptr && e.Name() == u"Draw" && e.Width() == 10;
         }},
        {"nested border", R"(<Border Name="Outer"><TextBlock Name="Inner"/></Border>)",
         [](auto& e) {
             auto* b = kind<Border>(e);
             return e.Name() == u"Outer" && b->Child() && b->Child()->Name() == u"Inner" &&
                    b->Child()->Parent() == &e;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            // Caught for each case, so an unexpected refusal is reported under its label and the
            // remaining cases still run.
            load(c.element);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        auto element = only();
        ASSERT_TRUE(element);
        EXPECT_TRUE(c.holds(*element));
    }
}

// Each case holds a single element with one fault, so the reason text shows that it was refused
// for that fault and not for another one.
TEST_F(GeneratedMarkup, RefusesWhatItCannotReadNamingTheFileAndLine) {
    struct Refused {
        const char* label;
        const char* element;
        const char* reason; // part of the message
    };
    const Refused cases[] = {
        {"three margins", R"(<Border Margin="1,2,3"/>)", "Margin"},
        {"empty margin entry", R"(<Border Margin="1,,2,3"/>)", "Margin"},
        {"trailing comma", R"(<Border Margin="1,2,3,4,"/>)", "Margin"},
        {"decimal comma", R"(<Border Width="1,5"/>)", "Width"},
        {"negative size", R"(<Border Height="-1"/>)", "Height"},
        {"number with a unit", R"(<Border Width="10px"/>)", "Width"},
        {"short colour", R"(<Border Background="#12345"/>)", "Background"},
        {"colour that is no hex", R"(<Border Background="#GG000000"/>)", "Background"},
        {"unknown colour name", R"(<Border Background="Purplish"/>)", "Background"},
        {"unknown alignment", R"(<Border HorizontalAlignment="Middle"/>)", "HorizontalAlignment"},
        {"unknown weight", R"(<TextBlock FontWeight="Heavyish"/>)", "FontWeight"},
        {"unknown wrapping", R"(<TextBlock TextWrapping="Sometimes"/>)", "TextWrapping"},
        {"wrapping on a button", R"(<Button TextWrapping="Wrap"/>)", "unknown attribute 'TextWrapping'"},
        {"zero font size", R"(<TextBlock FontSize="0"/>)", "FontSize"},
        {"yes for a flag", R"(<Button IsEnabled="yes"/>)", "IsEnabled"},
        {"uneven corners", R"(<Border CornerRadius="1,2,3,4"/>)", "CornerRadius"},
        {"another scheme", R"(<Image Source="http://example.org/a.png"/>)", "package address"},
        {"missing picture", R"(<Image Source="images/NoSuchPicture.png"/>)", "not found"},
        {"connection id that is no number", R"(<Border x:ConnectionId="two"/>)", "ConnectionId"},
        {"property of another kind", R"(<Border Text="a"/>)", "unknown attribute 'Text' on Border"},
        {"unknown x attribute", R"(<Border x:Key="a"/>)", "x:Key"},
        {"attribute of a foreign namespace", R"(<Border xmlns:d="urn:design" d:Width="3"/>)", "d:Width"},
        {"undeclared prefix", R"(<c:CanvasControl/>)", "prefix"},
        {"drawing control in the wrong namespace", R"(<CanvasControl/>)", "unknown element"},
        {"unknown element", R"(<Slider/>)", "unknown element 'Slider'"},
        {"property element", R"(<Grid.RowDefinitions/>)", "property element"},
        {"nested page", R"(<Page/>)", "root"},
        {"text content", R"(<TextBlock>inside</TextBlock>)", "text"},
        {"two children of a border", R"(<Border><Border/><Border/></Border>)", "one element"},
        {"child of a text block", R"(<TextBlock><Border/></TextBlock>)", "cannot hold"},
        {"class away from the root", R"(<Border x:Class="A.B"/>)", "x:Class"},
        {"name used twice", R"(<Border x:Name="A"/><Border Name="A"/>)", "twice"},
        {"connection id used twice", R"(<Border x:ConnectionId="2"/><Border x:ConnectionId="2"/>)", "twice"},
        {"malformed tag", R"(<Border Margin="1")", "malformed"},
    };
    // Only MarkupError is handled here. Any other exception leaves the loop and fails the whole
    // test, so the loader must not let, say, a number parser's own error through.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            load(c.element);
            ADD_FAILURE() << "loaded";
        } catch (const MarkupError& e) {
            EXPECT_EQ(e.file(), file);
            // Fixes the message's shape as file, colon, line, colon. The line comes from the error
            // itself, so this checks that message and accessor agree; the line's value is checked
            // separately.
            EXPECT_NE(std::string(e.what()).find(file.string() + ":" + std::to_string(e.line()) + ":"),
                      std::string::npos)
                << e.what();
            // The malformed tag is only noticed where the markup goes on.
            if (std::string_view(c.label) != "malformed tag") {
                EXPECT_EQ(e.line(), 3) << e.what();
            }
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
            // Matters most for the connection id used twice: the first border is valid by itself,
            // yet it must not have been connected before the second one was seen.
            EXPECT_TRUE(loaded.connections.empty());
        }
    }
}

// Every form of a picture address that names a file outside the package is refused where it stands,
// even when the file is there: the markup cannot show what lies elsewhere on the disk.
TEST_F(GeneratedMarkup, RefusesPicturesOutsideThePackage) {
    // A real picture outside the package, so only the address can be what refuses it.
    auto outside = backend.temp_dir() / "outside.gif";
    std::filesystem::copy_file(platform::backend().locations.package_dir / "images" / "DmyClr.gif", outside);
    ASSERT_TRUE(outside.is_absolute());
    const std::string absolute = outside.string();
    const std::string addresses[] = {
        "ms-appx:////etc/hostname",
        "//etc/hostname",
        "ms-appx:///" + absolute,
        "/" + absolute,
        "../outside.png",
        "images/../../outside.png",
        "ms-appx:///../outside.gif",
        "ms-appx:///images/../../outside.gif",
        "MS-APPX:///./../outside.gif",
    };
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        try {
            load("<Image Source=\"" + address + "\"/>");
            ADD_FAILURE() << "loaded";
        } catch (const MarkupError& e) {
            EXPECT_EQ(e.line(), 3) << e.what();
            EXPECT_NE(std::string(e.what()).find(file.string() + ":3: "), std::string::npos) << e.what();
            // The reason must speak of the package, which separates a refusal of the address from
            // a plain failure to find the file.
            EXPECT_NE(e.reason().find("package"), std::string::npos) << e.what();
            EXPECT_TRUE(loaded.connections.empty());
        }
    }
    // Within the package a step back is only a step back, and a rooted address starts at the
    // package's root, not the disk's.
    load(R"(<Image Source="images/../images/DmyClr.gif"/>)");
    auto image = std::dynamic_pointer_cast<Image>(only());
    ASSERT_TRUE(image);
    // The stored address has the step back resolved, so "images/../images/DmyClr.gif" and
    // "images/DmyClr.gif" end up as the same address.
    EXPECT_EQ(image->SourceUri(), u"ms-appx:///images/DmyClr.gif");
    try {
        // A single leading slash means the package's root, so the file that does exist at this
        // path on the disk must not be found.
        load("<Image Source=\"" + absolute + "\"/>");
        ADD_FAILURE() << "loaded";
    } catch (const MarkupError& e) {
        EXPECT_NE(e.reason().find("not found"), std::string::npos) << e.what();
        // substr(1) drops the leading slash. Joining a path with an absolute one discards the left
        // side, and the expected text would then name the file outside instead of the place looked
        // up within the package.
        EXPECT_NE(e.reason().find((platform::backend().locations.package_dir / absolute.substr(1)).string()),
                  std::string::npos)
            << e.what();
    }
}

// --- Fixture files and package addresses --------------------------------------------------------------

struct FixtureCase {
    // The line is the one the loader should report within the fixture, so inserting or removing
    // lines in a fixture file means changing it here too.
    const char* file;
    int line;
    const char* reason;
};

class FaultyMarkup : public ::testing::TestWithParam<FixtureCase> {
protected:
    platform::testing::TestBackend backend;
};

TEST_P(FaultyMarkup, NamesTheFileAndTheLine) {
    const auto& c = GetParam();
    Loaded loaded;
    auto file = kFixtures / c.file;
    try {
        platform::markup::load_markup(*loaded.page, loaded.page, file, u"ms-appx:///fixture.xaml",
                                      loaded.connector());
        // FAIL returns at once, unlike ADD_FAILURE in the loops above: there is only one case in
        // each run, and the checks after the block would add nothing.
        FAIL() << "loaded";
    } catch (const MarkupError& e) {
        EXPECT_EQ(e.file(), file);
        EXPECT_EQ(e.line(), c.line) << e.what();
        EXPECT_NE(std::string(e.what()).find(file.string() + ":" + std::to_string(c.line) + ": "),
                  std::string::npos)
            << e.what();
        EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
    }
    // Nothing is shown or connected from a markup with a fault anywhere in it.
    EXPECT_TRUE(loaded.connections.empty());
    // The content must still be unset, so the loader has to finish checking the whole markup
    // before it touches the page. The fixture with a late fault tests this hardest, as valid
    // markup comes before the faulty line.
    EXPECT_FALSE(loaded.page->Content());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FaultyMarkup,
                         ::testing::Values(FixtureCase{"malformed.xaml", 7, "malformed"},
                                           FixtureCase{"unknown-element.xaml", 7, "Slider"},
                                           FixtureCase{"bad-value.xaml", 8, "Margin"},
                                           FixtureCase{"unknown-attribute.xaml", 6, "Txt"},
                                           FixtureCase{"wrong-root.xaml", 4, "Page"},
                                           FixtureCase{"late-fault.xaml", 9, "FontSize"}),
                         [](const auto& info) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so "unknown-element.xaml" becomes "unknown_element". The names must
                             // also stay distinct once the extension is cut off.
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(LoadComponent, AMissingMarkupNamesTheFile) {
    platform::testing::TestBackend backend;
    Loaded loaded;
    try {
        Application::LoadComponent(*loaded.page, Uri(u"ms-appx:///NoSuchPage.xaml"),
                                   ComponentResourceLocation::Application, loaded.connector());
        FAIL() << "loaded";
    } catch (const MarkupError& e) {
        auto expected = platform::backend().locations.package_dir / "NoSuchPage.xaml";
        EXPECT_EQ(e.file(), expected);
        EXPECT_EQ(e.line(), 0);
        EXPECT_NE(std::string(e.what()).find(expected.string()), std::string::npos) << e.what();
    }
    EXPECT_TRUE(loaded.connections.empty());
}

TEST(LoadComponent, AFolderOrAnotherSchemeIsNoMarkup) {
    platform::testing::TestBackend backend;
    // In turn: a package address that names a folder, a full address of another scheme, and a bare
    // name without a scheme. All three must end in the same error type as faulty markup, so a
    // caller has one thing to catch.
    for (auto address : {u"ms-appx:///images", u"file:///work/MainPage.xaml", u"MainPage.xaml"}) {
        Loaded loaded;
        EXPECT_THROW(Application::LoadComponent(*loaded.page, Uri(address),
                                                ComponentResourceLocation::Application, loaded.connector()),
                     MarkupError)
            << narrow(address);
    }
}

TEST(LoadComponent, AConnectorsErrorLeavesTheLoadAsItIs) {
    platform::testing::TestBackend backend;
    auto page = std::make_shared<Page>();
    int calls = 0;
    auto refuse = [&](std::int32_t, const IInspectable&) {
        ++calls;
        throw platform::invalid_cast_error("refused");
    };
    // The connector's own exception type must come through, not a MarkupError wrapped around it:
    // the fault lies in the code being connected, not in the markup.
    EXPECT_THROW(Application::LoadComponent(*page, Uri(u"ms-appx:///MainPage.xaml"),
                                            ComponentResourceLocation::Application, refuse),
                 platform::invalid_cast_error);
    // The first throw ends the connecting; no further element is offered after it.
    EXPECT_EQ(calls, 1);
}

TEST(LoadComponent, APageWithAnOwnerIsConnectedAsItself) {
    platform::testing::TestBackend backend;
    Loaded loaded;
    Application::LoadComponent(*loaded.page, Uri(u"ms-appx:///MainPage.xaml"),
                               ComponentResourceLocation::Application, loaded.connector());
    ASSERT_FALSE(loaded.connections.empty());
    // The page is the root and its start tag comes first, so its connection is the first one.
    const auto& self = loaded.connections.front().second;
    ASSERT_EQ(loaded.connections.front().first, 1);
    // The same object under the same ownership, not a second owner of it.
    EXPECT_EQ(self.get(), loaded.page.get());
    // Neither pointer ordering before the other means that both share one control block. Comparing
    // addresses alone would also accept a second shared_ptr made from the raw pointer, which would
    // delete the page twice.
    EXPECT_FALSE(self.owner_before(loaded.page) || loaded.page.owner_before(self));
}

TEST(PackageAddresses, ResolveInsideThePackageOnly) {
    platform::testing::TestBackend backend;
    const auto root = platform::backend().locations.package_dir;
    EXPECT_EQ(platform::markup::resolve_package_uri(u"ms-appx:///MainPage.xaml"), root / "MainPage.xaml");
    EXPECT_EQ(platform::markup::resolve_package_uri(u"ms-appx:///images/./DmyClr.gif"),
              root / "images/DmyClr.gif");
    // The list covers an address with no path, steps above the root, a path that begins with a
    // second slash, an authority part and a missing scheme. The entry with a NUL gives its length
    // of 21 explicitly, because the plain constructor would stop at the NUL after 18 characters
    // and never test it.
    const std::u16string bad[] = {
        u"ms-appx:///",
        u"ms-appx:///../etc/passwd",
        u"ms-appx:////etc/passwd",
        u"ms-appx:///images/../../etc/passwd",
        u"ms-appx://pkg/a.png",
        u"images/a.png",
        // A NUL ends the path where the system reads it: this one would be read as "a/../..", the
        // package folder's parent.
        std::u16string(u"ms-appx:///a/../..\0/x", 21),
    };
    for (const auto& address : bad)
        EXPECT_THROW(platform::markup::resolve_package_uri(address), std::invalid_argument)
            << narrow(address);
    // The renderer's form, against the folder it is given.
    EXPECT_EQ(platform::markup::resolve_package_uri(u"ms-appx:///images/a.png", "/pkg"), "/pkg/images/a.png");
    EXPECT_THROW(platform::markup::resolve_package_uri(u"ms-appx:////etc/hostname", "/pkg"),
                 std::invalid_argument);

    struct Relative {
        const char16_t* address;
        const char16_t* base;
        const char16_t* absolute;
    };
    // A relative address starts from the folder of the base, without the base's file name: from
    // pages/Main.xaml, "a.png" gives pages/a.png and "../images/a.png" gives images/a.png. A
    // leading slash starts at the root and ignores the base's folder.
    for (const auto& r :
         {Relative{u"a.png", u"ms-appx:///pages/Main.xaml", u"ms-appx:///pages/a.png"},
          Relative{u"../images/a.png", u"ms-appx:///pages/Main.xaml", u"ms-appx:///images/a.png"},
          Relative{u"/images/a.png", u"ms-appx:///pages/Main.xaml", u"ms-appx:///images/a.png"},
          Relative{u"images/a.png", u"ms-appx:///Main.xaml", u"ms-appx:///images/a.png"}})
        EXPECT_EQ(platform::markup::absolute_package_uri(r.address, r.base), r.absolute) << narrow(r.address);
    // From the folder "pages" the first step back reaches the package's root and the second would
    // leave it.
    EXPECT_THROW(platform::markup::absolute_package_uri(u"../../a.png", u"ms-appx:///pages/Main.xaml"),
                 std::invalid_argument);
}

// --- Property tables ----------------------------------------------------------------------------------

// A value in every form, other than any element's default; flags alternate, so a setter that
// ignores its current value is seen to change once.
class AnyValue final : public MarkupValue {
public:
    // The counter's last digit makes two calls in a row differ: "t1", then "t2". A setter that
    // reports only real changes therefore has something to report both times.
    std::u16string text() const override { return u"t" + std::u16string(1, char16_t(u'0' + ++calls_ % 10)); }
    std::u16string name() const override { return text(); }
    double number() const override { return 7; }
    double positive() const override { return 9; }
    double length() const override { return 12; }
    Thickness thickness() const override { return {1, 2, 3, 4}; }
    double radius() const override { return 5; }
    std::int32_t count() const override { return 2; }
    // Gives false on the first call of a new object and true on the second. Whatever the element's
    // flag was before, one of two sets in a row changes it.
    bool flag() const override { return ++calls_ % 2 == 0; }
    std::shared_ptr<Brush> brush() const override { return make_brush(Colors::Black()); }
    int weight() const override { return 700; }
    std::shared_ptr<ImageSource> picture() const override {
        return std::make_shared<BitmapImage>(Uri(u"ms-appx:///images/DmyClr.gif"));
    }
    // The last of the allowed names. The list must not be empty, or the subtraction would wrap
    // round to a huge index.
    std::size_t choice(std::span<const std::string_view> names) const override { return names.size() - 1; }

private:
    // Mutable because the interface's readers are const. text(), name() and flag() share the
    // counter.
    mutable int calls_ = 0;
};

struct Changes final : ElementObserver {
    // A set, so a setter that reports the same change on both calls still leaves one entry, and
    // the result can be compared with the single change a row names.
    std::set<Property> seen;
    void property_changed(FrameworkElement&, Property property) override { seen.insert(property); }
};

// The renderer shows a new element by the changes its kind's rows name: a row must name the change
// its setter reports, or what it sets would not show until something else changed.
TEST(PropertyTables, EveryRowNamesTheChangeItsSetterReports) {
    platform::testing::TestBackend backend;
    const std::vector<std::shared_ptr<FrameworkElement>> kinds = {
        std::make_shared<Page>(),          std::make_shared<Grid>(),        std::make_shared<Border>(),
        std::make_shared<Rectangle>(),     std::make_shared<TextBlock>(),   std::make_shared<TextBox>(),
        std::make_shared<Button>(),        std::make_shared<RadioButton>(), std::make_shared<Image>(),
        std::make_shared<CanvasControl>(),
    };
    Changes changes;
    // Registers a plain pointer to a local object, so it must be taken back before `changes` goes
    // out of scope.
    set_element_observer(&changes);
    for (const auto& element : kinds) {
        std::set<std::string_view> names;
        element->Properties().for_each([&](const PropertyRow& row) {
            SCOPED_TRACE(std::string(element->TypeName()) + "." + std::string(row.name));
            EXPECT_TRUE(names.insert(row.name).second) << "one row per name";
            AnyValue value;
            changes.seen.clear();
            // Set twice because the first value may equal what the element already holds: a flag
            // that is off by default sees false first and reports nothing, then true.
            row.set(*element, value);
            row.set(*element, value);
            std::set<Property> expected;
            // A row without a change must report nothing at all, as the expected set then stays
            // empty.
            if (row.change)
                expected.insert(*row.change);
            // Equality works in both directions: a change the row does not name fails just as a
            // named change that never comes.
            EXPECT_EQ(changes.seen, expected);
        });
        // Margin and Name are expected of every kind, the page included, so a kind whose table
        // leaves out the common rows is caught here.
        EXPECT_TRUE(names.contains("Margin") && names.contains("Name")) << element->TypeName();
    }
    // Cleared before pump(), so whatever that call sets going can no longer reach `changes`.
    set_element_observer(nullptr);
    backend.pump();
}

} // namespace
