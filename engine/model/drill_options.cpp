#include "engine/model/drill_options.h"

#include "engine/errortrap/procedure.h"

TRK_MODULE("DrillOptions")

namespace klv {

namespace {
constexpr int32_t Refused = automation::hresult(0x80040004);

bool inRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
}  // namespace

DrillOptions::DrillOptions() { ShowNormal(); }

bool DrillOptions::ShowBlanks() const
{
    bool result = false;
    KLV_FUNC("ShowBlanks[Get]", result);
    TRK(result = ShowBlanks_);
    return result;
}

void DrillOptions::setShowBlanks(bool sblnk)
{
    KLV_PROC("ShowBlanks[Let]");
    TRK(ShowBlanks_ = sblnk);
}

bool DrillOptions::ShowZeros() const
{
    bool result = false;
    KLV_FUNC("ShowZeros[Get]", result);
    TRK(result = ShowZeros_);
    return result;
}

void DrillOptions::setShowZeros(bool szero)
{
    KLV_PROC("ShowZeros[Let]");
    TRK(ShowZeros_ = szero);
}

bool DrillOptions::ShowDates() const
{
    bool result = false;
    KLV_FUNC("ShowDates[Get]", result);
    TRK(result = ShowDates_);
    return result;
}

void DrillOptions::setShowDates(bool sdates)
{
    KLV_PROC("ShowDates[Let]");
    TRK(ShowDates_ = sdates);
}

void DrillOptions::ShowNormal()
{
    KLV_PROC("ShowNormal");
    TRK(ParseIf_ = klvDrillAll);
    TRK(ParseIndirect_ = klvDrillIndirectApparent);
    TRK(ParseOffset_ = klvDrillIndirectApparent);
    TRK(ParseLookup_ = klvDrillAll);
    TRK(ParseMatch_ = klvDrillAll);
    TRK(ParseIndex_ = klvDrillAll);
    TRK(ParseSumif_ = klvDrillAll);
    TRK(ShowBlanks_ = true);
    TRK(ShowZeros_ = true);
    TRK(ShowDates_ = true);
}

void DrillOptions::ShowAll()
{
    KLV_PROC("ShowAll");
    TRK(ShowNormal());
    TRK(ParseIndirect_ = klvdrillindirectboth);
    TRK(ParseOffset_ = klvdrillindirectboth);
}

void DrillOptions::ShowMinimal()
{
    KLV_PROC("ShowMinimal");
    TRK(ParseIf_ = klvdrillusedsection);
    TRK(ParseIndirect_ = klvDrillIndirectReal);
    TRK(ParseOffset_ = klvDrillIndirectReal);
    TRK(ParseLookup_ = klvdrillusedsection);
    TRK(ParseMatch_ = klvDrillMatchCondition);
    TRK(ParseIndex_ = klvdrillusedsection);
    TRK(ParseSumif_ = klvdrillusedsection);
    TRK(ShowBlanks_ = false);
    TRK(ShowZeros_ = false);
    TRK(ShowDates_ = false);
}

int32_t DrillOptions::ParseIf() const
{
    int32_t result = 0;
    KLV_FUNC("ParseIf[Get]", result);
    TRK(result = ParseIf_);
    return result;
}

void DrillOptions::setParseIf(int32_t poi)
{
    KLV_PROC("ParseIf[Let]");
    if (!inRange(poi, klvDrillAll, klvdrillconditionandused))
        TRK_REFUSE(Refused);
    TRK(ParseIf_ = poi);
}

int32_t DrillOptions::ParseLookup() const
{
    int32_t result = 0;
    KLV_FUNC("ParseLookup[Get]", result);
    TRK(result = ParseLookup_);
    return result;
}

void DrillOptions::setParseLookup(int32_t pol)
{
    KLV_PROC("ParseLookup[Let]");
    if (!inRange(pol, klvDrillAll, klvdrillconditionandused))
        TRK_REFUSE(Refused);
    TRK(ParseLookup_ = pol);
}

int32_t DrillOptions::ParseSumif() const
{
    int32_t result = 0;
    KLV_FUNC("ParseSumif[Get]", result);
    TRK(result = ParseSumif_);
    return result;
}

void DrillOptions::setParseSumif(int32_t pos)
{
    KLV_PROC("ParseSumif[Let]");
    if (!inRange(pos, klvDrillAll, klvdrillconditionandused))
        TRK_REFUSE(Refused);
    TRK(ParseSumif_ = pos);
}

int32_t DrillOptions::ParseIndirect() const
{
    int32_t result = 0;
    KLV_FUNC("ParseIndirect[Get]", result);
    TRK(result = ParseIndirect_);
    return result;
}

void DrillOptions::setParseIndirect(int32_t poi)
{
    KLV_PROC("ParseIndirect[Let]");
    if (!inRange(poi, klvDrillIndirectReal, klvdrillindirectboth))
        TRK_REFUSE(Refused);
    TRK(ParseIndirect_ = poi);
}

int32_t DrillOptions::ParseOffset() const
{
    int32_t result = 0;
    KLV_FUNC("ParseOffset[Get]", result);
    TRK(result = ParseOffset_);
    return result;
}

void DrillOptions::setParseOffset(int32_t poi)
{
    KLV_PROC("ParseOffset[Let]");
    if (!inRange(poi, klvDrillIndirectReal, klvdrillindirectboth))
        TRK_REFUSE(Refused);
    TRK(ParseOffset_ = poi);
}

int32_t DrillOptions::ParseIndex() const
{
    int32_t result = 0;
    KLV_FUNC("ParseIndex[Get]", result);
    TRK(result = ParseIndex_);
    return result;
}

void DrillOptions::setParseIndex(int32_t poi)
{
    KLV_PROC("ParseIndex[Let]");
    if (!inRange(poi, klvDrillAll, klvdrillusedsection))
        TRK_REFUSE(Refused);
    TRK(ParseIndex_ = poi);
}

int32_t DrillOptions::ParseMatch() const
{
    int32_t result = 0;
    KLV_FUNC("ParseMatch[Get]", result);
    TRK(result = ParseMatch_);
    return result;
}

void DrillOptions::setParseMatch(int32_t poi)
{
    KLV_PROC("ParseMatch[Let]");
    if (poi != klvDrillAll && poi != klvDrillMatchCondition)
        TRK_REFUSE(Refused);
    TRK(ParseMatch_ = poi);
}

}  // namespace klv
