// What the field list alone says of a record, and the rules of the flag
// convention, stated once for the judge and the scan.
#include "Model.h"

#include "Dbf.h"

TFlagKind FlagKind(unsigned char flag)
{
    return RealFlag(flag) ? fkReal : flag == ZeroFlag ? fkZero : fkOther;
}

TFlagKind FlagByCounts(std::int64_t realFlags, std::int64_t zeroFlags)
{
    return realFlags > 0 ? fkReal : zeroFlags > 0 ? fkZero : fkNone;
}

bool ZeroFlagsByMajority(std::int64_t realFlags, std::int64_t zeroFlags)
{
    return zeroFlags > realFlags;
}

TRecordModel ModelOfFields(const TFieldList& fields)
{
    TRecordModel model;
    model.Fields = fields;
    bool text = !fields.Found;
    for (const TFormField& field : fields.All) {
        TColumnModel column;
        column.BinaryType = !TextField(field);
        column.Character = CharacterField(field);
        model.Columns.push_back(column);
        text = text || TextField(field);
        model.ZerosAreNumbers = model.ZerosAreNumbers || ZeroIsNumber(field.Type);
    }
    // The bytes after the fields.
    model.Columns.push_back(TColumnModel());
    model.ZerosMayBeRecord = !text;
    model.TextValues.assign(fields.Texts.size(), 0);
    model.TextLeadingBlanks.assign(fields.Texts.size(), 0);
    return model;
}

TRecordModel ModelOfStart(const unsigned char* start, std::size_t available, unsigned headerSize)
{
    return ModelOfFields(FindFieldList(start, available, headerSize));
}
