// The port's objects over automation objects; each file of the adapter makes its own, and these
// are the ones that another file's objects return.
#pragma once

#include <memory>

#include "watermark/word.h"
#include "winword/dispatch.h"

namespace inkveil::winword {

std::unique_ptr<word::Application> MakeApplication(Dispatch application);
std::unique_ptr<word::Documents> MakeDocuments(Dispatch documents);
std::unique_ptr<word::HeaderFooter> MakeHeaderFooter(Dispatch headerFooter);
std::unique_ptr<word::Shape> MakeShape(Dispatch shape);
std::unique_ptr<word::Shapes> MakeShapes(Dispatch shapes);
std::unique_ptr<word::InlineShapes> MakeInlineShapes(Dispatch inlineShapes);
std::unique_ptr<word::ShapeRange> MakeShapeRange(Dispatch shapeRange);
// The automation object behind a range of this adapter; nullptr for none.
IDispatch* RangeObject(word::Range* range);

}  // namespace inkveil::winword
