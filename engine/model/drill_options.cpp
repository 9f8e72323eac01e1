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
    return KLV_GET("ShowBlanks[Get]", ShowBlanks_);
}

void DrillOptions::setShowBlanks(bool sblnk)
{
    KLV_PROC("ShowBlanks[Let]");
    TRK(ShowBlanks_ = sblnk);
}

bool DrillOptions::ShowZeros() const
{
    return KLV_GET("ShowZeros[Get]", ShowZeros_);
}

void DrillOptions::setShowZeros(bool szero)
{
    KLV_PROC("ShowZeros[Let]");
    TRK(ShowZeros_ = szero);
}

bool DrillOptions::ShowDates() const
{
    return KLV_GET("ShowDates[Get]", ShowDates_);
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
    return KLV_GET("ParseIf[Get]", ParseIf_);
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
    return KLV_GET("ParseLookup[Get]", ParseLookup_);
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
    return KLV_GET("ParseSumif[Get]", ParseSumif_);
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
    return KLV_GET("ParseIndirect[Get]", ParseIndirect_);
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
    return KLV_GET("ParseOffset[Get]", ParseOffset_);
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
    return KLV_GET("ParseIndex[Get]", ParseIndex_);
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
    return KLV_GET("ParseMatch[Get]", ParseMatch_);
}

void DrillOptions::setParseMatch(int32_t poi)
{
    KLV_PROC("ParseMatch[Let]");
    if (poi != klvDrillAll && poi != klvDrillMatchCondition)
        TRK_REFUSE(Refused);
    TRK(ParseMatch_ = poi);
}

}  // namespace klv
