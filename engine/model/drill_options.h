#pragma once
// The intelligent-drilling options: how far the parser narrows the precedents of
// each group of special worksheet functions, and whether precedents whose value is
// blank, zero or a date stay among the precedents. One object is shared by
// reference between the option store, the drill engine and the parser, so a change
// made through any holder is seen by all of them at once.

#include <automation/object.h>

#include <cstdint>
#include <memory>
#include <string>

namespace klv {

// How a special worksheet function is drilled.
enum klvDrillType : int32_t {
    klvDrillAll = 0,               // every reference in the arguments
    klvdrillusedsection = 1,       // only the part the formula uses
    klvdrillconditionandused = 2,  // the used part plus the condition's precedents
    klvDrillIndirectReal = 3,      // only the reference INDIRECT/OFFSET evaluate to
    klvDrillIndirectApparent = 4,  // the references written in the arguments
    klvdrillindirectboth = 5,      // both of the above
    klvDrillMatchCondition = 6,    // MATCH: only its lookup value's precedents
};

class DrillOptions : public automation::Object {
public:
    // A new object holds the ShowNormal values.
    DrillOptions();

    std::string TypeName() const override { return "DrillOptions"; }

    // Flags: stored without a test.
    bool ShowBlanks() const;
    void setShowBlanks(bool sblnk);
    bool ShowZeros() const;
    void setShowZeros(bool szero);
    bool ShowDates() const;
    void setShowDates(bool sdates);

    // Presets: write all ten values at once.
    void ShowNormal();
    void ShowAll();
    void ShowMinimal();

    // Modes: a value outside the field's set is refused with 0x80040004 and the
    // field keeps its value.
    int32_t ParseIf() const;
    void setParseIf(int32_t poi);          // 0 to 2
    int32_t ParseLookup() const;
    void setParseLookup(int32_t pol);      // 0 to 2
    int32_t ParseSumif() const;
    void setParseSumif(int32_t pos);       // 0 to 2
    int32_t ParseIndirect() const;
    void setParseIndirect(int32_t poi);    // 3 to 5
    int32_t ParseOffset() const;
    void setParseOffset(int32_t poi);      // 3 to 5
    int32_t ParseIndex() const;
    void setParseIndex(int32_t poi);       // 0 or 1
    int32_t ParseMatch() const;
    void setParseMatch(int32_t poi);       // 0 or 6

private:
    int32_t ParseIf_ = klvDrillAll;
    int32_t ParseIndirect_ = klvDrillIndirectApparent;
    int32_t ParseOffset_ = klvDrillIndirectApparent;
    int32_t ParseLookup_ = klvDrillAll;
    int32_t ParseMatch_ = klvDrillAll;
    int32_t ParseIndex_ = klvDrillAll;
    int32_t ParseSumif_ = klvDrillAll;
    bool ShowBlanks_ = true;
    bool ShowZeros_ = true;
    bool ShowDates_ = true;
};

using DrillOptionsRef = std::shared_ptr<DrillOptions>;

}  // namespace klv
