// The script engine's variable store and expression machine: the four
// variable banks, the tables of the script image loaded last and the value
// stack of the expression evaluator.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "data/sys_flag_banks.h"
#include "script/token.h"
#include "win32/types.h"

// Header of a compiled script image (456 bytes, little-endian).
struct SsScriptHeader {
    BYTE reserved00[20];
    INT packedFlag;   // -1: the payload is LZSS-packed; else stored as is
    INT payloadSize;  // bytes of the unpacked payload
    INT packedSize;   // bytes of the payload as stored when packed
    INT reserved20;
    INT positionCount;
    INT stringCount;
    INT labelCount;
    INT codeBytes;
    INT stringTextBytes;
    INT labelTextBytes;
    INT reserved3C;
    INT readFlagCount;  // read-message flags of this file
    BYTE reserved44[388];
};
static_assert(sizeof(SsScriptHeader) == 456, "SsScriptHeader is 456 bytes");

enum : int {
    SS_SCRIPT_HEADER_BYTES = 456,
    SS_PACKED_FLAG = -1,
};

// Variable banks and their sizes.
enum : int {
    SS_BANK_SYSINT = 2,   // system integers (SysFlag.dat)
    SS_BANK_INT = 4,      // per-save integers (save block 8)
    SS_BANK_SYSSTR = 32,  // system strings (SysFlag.dat)
    SS_BANK_STR = 64,     // per-save strings (save block 0x10)
    SS_INT_VARS = 10000,
    SS_STR_VARS = 500,
    SS_STR_FIELD = 512,                                            // 511 bytes of text and the NUL
    SS_INT_BANK_BYTES = SS_INT_VARS * 4,                           // 40,000
    SS_STR_BANK_BYTES = SS_STR_VARS * SS_STR_FIELD,                // 256,000
    SS_SYSTEM_DATA_BYTES = SS_INT_BANK_BYTES + SS_STR_BANK_BYTES,  // 296,000
};

// Value types of CSsScriptValue (the same numbers as the token types).
enum : INT {
    SS_VALUE_NONE = 0,
    SS_VALUE_INT = 1,
    SS_VALUE_SYSINT_REF = 2,
    SS_VALUE_INT_REF = 4,
    SS_VALUE_TEXT = 16,
    SS_VALUE_SYSSTR_REF = 32,
    SS_VALUE_STR_REF = 64,
    SS_VALUE_TEXT256 = 256,
};

class CSsScriptData;

// Receiver of the value-conversion reports (one per process).
typedef void (*SsErrorCallback)(const char* text);

// Formats a report (at most 511 characters) and hands it to the receiver.
void SsReportValueError(const char* format, ...);

// One value of the evaluator.
class CSsScriptValue {
public:
    explicit CSsScriptValue(CSsScriptData* owner = nullptr) : owner(owner) {}
    virtual ~CSsScriptValue() = default;

    void Reset();
    void SetText(INT type, const char* text);
    INT ToInt() const;
    int ToText(std::string* out) const;
    int IsTrue() const;
    void MakeReference(INT bank);
    CSsScriptValue& Assign(const CSsScriptValue& source);

    // The text an operand stands for in comparisons: its own text (16, 256),
    // its variable's text (32, 64), else the empty text; no report.
    std::string TextOf() const;
    void CopyFrom(const CSsScriptValue& other);

    CSsScriptData* owner;
    INT type = SS_VALUE_NONE;
    INT integer = 0;
    std::string text;
};

// Also the system-bank side of SysFlag.dat (banks 2 and 32).
class CSsScriptData : public IGsSysFlagBanks {
public:
    CSsScriptData();
    virtual ~CSsScriptData();
    CSsScriptData(const CSsScriptData&) = delete;
    CSsScriptData& operator=(const CSsScriptData&) = delete;

    int AddRef() { return 0; }
    int Release();  // deletes the store
    int GetVersion() { return 0x5000000; }
    static int SetErrorCallback(SsErrorCallback callback);
    // Reserved: keeps two values in process-wide variables nothing reads.
    int SetReservedValues(int first, int second);

    // Results of the last evaluation.
    int GetIntResult(int* out);
    int GetStringResult(std::string* out);
    int GetBoolResult(int* out);
    int MakeVarRef(INT bank);

    // Variables. Index tests are unsigned: a negative index is outside.
    int SetIntVar(int bank, int index, int value);
    int SetStringVar(int bank, int index, const char* text);  // cut to 511 bytes
    int SetStringVarStr(int bank, int index, const std::string& text);
    int GetIntVar(int bank, int index, int* out);
    int GetStringVar(int bank, int index, std::string* out);

    // Image tables (string and label records).
    int GetStringText(int n, std::string* out);
    const char* GetStringTextPtr(int n) const;
    int GetLabelName(int n, std::string* out);
    const char* GetLabelNamePtr(int n) const;

    // Evaluation.
    int PushToken(const SsToken& token);
    int Evaluate(const SsToken* tokens, int count);
    // As Evaluate over count tokens stored as image bytes (any alignment).
    int EvaluateBytes(const BYTE* tokens, int count);
    int EvaluateList(SsTokenNode** node);
    int ClearStack();

    int AppendString(const char* text);
    int AppendLabelName(const char* text);

    // Loads a compiled image of imageSize bytes: copies its header into
    // *header, replaces the tables, and hands a new code blob (owned by the
    // caller, freed with FreeCode; header->codeBytes long) through *code.
    // A damaged image is refused: 0, the store's tables, *header and *code
    // untouched, and GetLoadError() says what is wrong.
    int LoadImage(const BYTE* image, size_t imageSize, SsScriptHeader* header, BYTE** code);
    // Whether LoadImage would accept the image: 1 and the number of its
    // positions, or 0. Nothing of the store changes.
    int CheckImage(const BYTE* image, size_t imageSize, int* positionCount) const;
    const char* GetLoadError() const { return m_loadError.c_str(); }
    static void FreeCode(BYTE* code) { delete[] code; }
    void FreeImage();

    int FindLabel(const char* name, int* offset);
    int GetPosition(int index, int* offset);

    // Whole banks, as saved.
    int SetIntBank(int bank, const INT* source, int count);
    int SetStringBank(int bank, const void* source, size_t bytes);
    int GetIntBank(int bank, INT* destination, int count);
    int GetStringBank(int bank, void* destination, size_t bytes);

    // SysFlag.dat: bank 2 (40,000 bytes) and bank 32 (256,000 bytes).
    void GetSystemBanks(uint8_t* integers, uint8_t* strings) const override;
    void SetSystemBanks(const uint8_t* integers, const uint8_t* strings) override;

    // Stack primitives.
    int PushInt(INT value);
    int PushValue(const CSsScriptValue& value);
    CSsScriptValue* PopValue();
    int ApplyOperator(INT code);
    int GetStackCount() const { return m_count; }
    int GetStackCapacity() const { return static_cast<int>(m_pool.size()); }

    // Table sizes and records, for tools.
    int GetPositionCount() const { return static_cast<int>(m_positions.size()); }
    int GetLabelCount() const { return static_cast<int>(m_labels.size()); }
    int GetLabelOffset(int n, int* offset) const;

private:
    struct TextRecord {
        INT offset;
        INT length;  // string table: length with the NUL; label table: code offset
    };

    // An image taken apart and checked; `code` points into the payload.
    struct ImageParts {
        std::vector<BYTE> payload;
        const BYTE* code = nullptr;
        std::vector<INT> positions;
        std::vector<TextRecord> strings;
        std::vector<TextRecord> labels;
        std::vector<char> stringText;
        std::vector<char> labelText;
    };
    // LoadImage's checks: 0 and what is wrong in *error when it refuses.
    static int ParseImage(const BYTE* image, size_t imageSize, ImageParts* out, std::string* error);

    INT* IntBank(int bank);
    char* StrBank(int bank);
    CSsScriptValue* PushSlot();

    // value stack
    std::vector<std::unique_ptr<CSsScriptValue>> m_pool;
    int m_count = 0;
    CSsScriptValue m_scratch;

    // banks
    std::unique_ptr<INT[]> m_bank2;
    std::unique_ptr<INT[]> m_bank4;
    std::unique_ptr<char[]> m_bank32;
    std::unique_ptr<char[]> m_bank64;

    // image tables
    std::vector<char> m_stringText;
    std::vector<TextRecord> m_strings;
    std::vector<char> m_labelText;
    std::vector<TextRecord> m_labels;  // {name offset, code offset}
    std::vector<INT> m_positions;
    std::string m_loadError;
};
