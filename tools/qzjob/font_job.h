// Decoration fonts of job files:
//   font decoration "NAME" ResiFontName="X22" FIELD=VALUE ...
//       a decoration FontRecord registered in the printer data before the job;
//       NAME is its DecoFontName, ResiFontName (quoted) the printer font it
//       decorates, the other fields of the record by name: Decorate, Size,
//       SizeX, SizeY, ExpandX, ExpandY, Unit, Pitch, Rotate, ColorRevolution,
//       Smoothing, Bold, OutlineStyle, Range, Mode, PrintNum, Incriment,
//       ActivateData, NegativeData (all 0 unless given)
#pragma once

#include "barcode_job.h"
#include "settings/records.h"

#include <string>
#include <vector>

namespace qzjob {

// The decoration FontRecord named name; false with the reason for an unknown
// field, a value out of range or a missing ResiFontName.
bool MakeDecorationFont(const std::u16string& name, const std::vector<FieldSetting>& fields, FontRecord& out,
                        std::string& error);

}  // namespace qzjob
