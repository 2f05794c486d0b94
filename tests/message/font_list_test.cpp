// The installed font list over the fake's private font configuration and
// over catalogs of faces of every kind: which faces it keeps, in which
// order, and the lookups by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gsfake/fake.h"
#include "message/font_list.h"

namespace {

class FontList : public ::testing::Test {
protected:
    void SetUp() override { CSsEnumFont::DeleteInstance(); }
    void TearDown() override {
        CSsEnumFont::DeleteInstance();
        gsfake::fonts::UseInstalledFontList();
        gsfake::fonts::UsePrivateConfig({});
    }
    // The list's faces (cp932, as the literals here).
    static std::vector<std::string> Faces(const CSsEnumFont& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetFaceName(i));
        return out;
    }
    gsfake::Fake fake;
};

// A catalog record: the face with its character set, pitch byte and type.
gsfake::fonts::CatalogFace Face(const char* name, int charset = SHIFTJIS_CHARSET, int pitch = FIXED_PITCH,
                                DWORD type = TRUETYPE_FONTTYPE) {
    gsfake::fonts::CatalogFace face;
    face.font = LOGFONTA{};
    std::strncpy(face.font.lfFaceName, name, LF_FACESIZE - 1);
    face.font.lfCharSet = BYTE(charset);
    face.font.lfPitchAndFamily = BYTE(pitch);
    face.type = type;
    return face;
}

TEST_F(FontList, ListsTheFixedPitchJapaneseFacesOfThePrivateConfiguration) {
    // IPA P Gothic is proportional: never listed.
    gsfake::fonts::UsePrivateConfig({gsfake::fonts::PinnedGothicFile(),
                                     "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
                                     "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"});
    CSsEnumFont* list = CSsEnumFont::GetInstance();
    EXPECT_EQ(list->GetCount(), 0);  // empty until enumerated
    ASSERT_EQ(list->Enumerate(), 1);
    const std::vector<std::string> faces = {"IPAゴシック", "IPA明朝"};
    EXPECT_EQ(Faces(*list), faces);
    for (const LOGFONTA& entry : list->entries) EXPECT_EQ(entry.lfCharSet, SHIFTJIS_CHARSET);
    // A second enumeration gives the same list, not a doubled one.
    ASSERT_EQ(list->Enumerate(), 1);
    EXPECT_EQ(Faces(*list), faces);
    EXPECT_EQ(list->GetCount(), int(list->entries.size()));
}

TEST_F(FontList, KeepsOnlyTrueTypeFixedPitchShiftJisFacesInTheReportedOrder) {
    gsfake::fonts::SetCatalogFaces({
        Face("Zeta Mono"),
        Face("Proportional", SHIFTJIS_CHARSET, 2 /* variable pitch */),
        Face("Bitmap", SHIFTJIS_CHARSET, FIXED_PITCH, 1 /* raster */),
        Face("@Zeta Mono"),
        Face("Latin Mono", ANSI_CHARSET),
        Face("Alpha Mono", SHIFTJIS_CHARSET, FIXED_PITCH | 0x30 /* a family in the high bits */),
    });
    CSsEnumFont* list = CSsEnumFont::GetInstance();
    ASSERT_EQ(list->Enumerate(), 1);
    EXPECT_EQ(Faces(*list), (std::vector<std::string>{"Zeta Mono", "Alpha Mono"}));
    EXPECT_STREQ(list->GetFaceName(2), "");
    EXPECT_STREQ(list->GetFaceName(-1), "");

    // No qualifying face: an empty list.
    gsfake::fonts::SetCatalogFaces({Face("@Zeta Mono"), Face("Bitmap", SHIFTJIS_CHARSET, FIXED_PITCH, 1)});
    ASSERT_EQ(list->Enumerate(), 1);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_TRUE(list->entries.empty());
}

TEST_F(FontList, SelectFaceMatchesTheWholeNameWithItsCase) {
    gsfake::fonts::SetCatalogFaces({Face("Zeta Mono"), Face("Alpha Mono"), Face("Alpha")});
    CSsEnumFont* list = CSsEnumFont::GetInstance();
    struct Case {
        const char* face;
        int found, selected;
    };
    const Case cases[] = {
        {"Alpha Mono", 1, 1},  {"Alpha", 1, 2}, {"alpha mono", 0, 0}, {"Alpha Mon", 0, 0},
        {"Alpha Mono ", 0, 0}, {"", 0, 0},      {"Zeta Mono", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        list->selected = 2;
        EXPECT_EQ(list->SelectFace(c.face), c.found);
        EXPECT_EQ(list->GetSelected(), c.selected);
        EXPECT_EQ(list->GetCount(), 3);  // enumerated first, once
        // HasFace answers alike and leaves the selection.
        list->selected = 1;
        EXPECT_EQ(list->HasFace(c.face), c.found);
        EXPECT_EQ(list->GetSelected(), 1);
    }
    // The faces installed since the last enumeration count.
    gsfake::fonts::SetCatalogFaces({Face("Beta Mono")});
    EXPECT_EQ(list->HasFace("Beta Mono"), 1);
    EXPECT_EQ(list->SelectFace("Zeta Mono"), 0);
    EXPECT_EQ(list->GetCount(), 1);
}

}  // namespace
