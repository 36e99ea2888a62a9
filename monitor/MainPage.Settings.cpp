// Reading the stored settings into the page when it is first shown.
// SPDX-License-Identifier: MIT
#include "monitor/MainPage.h"
#include "monitor/NumberText.h"
#include "platform/storage/ApplicationData.h"

#include <exception>

namespace Quorvane {

namespace {

using platform::storage::PropertySet;

// The stored text under `key`, or none when nothing was ever written there.
std::optional<std::u16string> stored_text(const PropertySet& values, const std::u16string& key) {
    if (!values.HasKey(key))
        return std::nullopt;
    return values.Lookup(key);
}

// A stored zero offset. Anything that is not a whole-number text reads as 999, no zero; it is not
// written back, so the stored text stays as it was.
std::int32_t stored_offset(const PropertySet& values, const std::u16string& key) {
    auto text = stored_text(values, key);
    if (!text || text->empty())
        return 999;
    return monitor::parse_whole_number(*text).value_or(999);
}

} // namespace

void MainPage::Container_Get() {
    auto values = platform::storage::ApplicationData::Current().LocalSettings().Values();

    iSelfZero[0][2] = stored_offset(values, u"SzVal1");
    iSelfZero[1][2] = stored_offset(values, u"SzVal2");

    sLogPath = stored_text(values, u"LogPath").value_or(u"");
    tblkLogPath->Text(sLogPath->empty() ? u"----" : *sLogPath);

    // Taken as stored, even empty: an ID no advertisement matches is the user's to correct.
    auto id = stored_text(values, u"QtvMnID1").value_or(u"01");
    {
        std::lock_guard lock(shared_mutex);
        sMsrPos_ID[0] = std::move(id);
    }

    Sences[0] = stored_text(values, u"DivSences1").value_or(std::u16string(SenceDefs));

    // The unit text is shown whatever the division text says; DivSenceSet corrects it later for
    // the six divisions it knows.
    auto unit = stored_text(values, u"Munit");
    if (unit && !unit->empty()) {
        try {
            auto again = values.Lookup(u"Munit");
            tblkUnit->Text(again ? *again : u"[mm/m]");
        } catch (const std::exception&) {
            tblkUnit->Text(u"[mm/m]");
        }
    } else {
        tblkUnit->Text(u"[mm/m]");
    }
}

} // namespace Quorvane
