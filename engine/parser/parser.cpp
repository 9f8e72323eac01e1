#include "engine/parser/parser.h"

namespace klv {

class ParserImpl {};

Parser::Parser() : impl_(std::make_unique<ParserImpl>()) {}
Parser::~Parser() = default;

void Parser::Parse(const std::shared_ptr<ModelPart>& mpart)
{
    mpart->setCheckedForPrecedents(true);
}

void Parser::AddParentRange(const std::shared_ptr<ModelPart>&) {}
void Parser::RemoveParentRange() {}
void Parser::setParseOptions(const std::shared_ptr<DrillOptions>&) {}

}  // namespace klv
