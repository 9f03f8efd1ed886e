#pragma once
// A small AVM1 assembler: actions by name or opcode, Push of every value type, the constant pool,
// jumps to named labels (resolved when the bytes are taken) and function definitions whose bodies
// are assembled by nested writers.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tools/swfwriter/bit_writer.h"

namespace sonavel::swfwriter {

enum class TActionCode : uint8_t {
    acEnd = 0x00,
    acNextFrame = 0x04,
    acPrevFrame = 0x05,
    acPlay = 0x06,
    acStop = 0x07,
    acToggleQuality = 0x08,
    acStopSounds = 0x09,
    acAdd = 0x0A,
    acSubtract = 0x0B,
    acMultiply = 0x0C,
    acDivide = 0x0D,
    acEquals = 0x0E,
    acLess = 0x0F,
    acAnd = 0x10,
    acOr = 0x11,
    acNot = 0x12,
    acStringEquals = 0x13,
    acStringLength = 0x14,
    acStringExtract = 0x15,
    acPop = 0x17,
    acToInteger = 0x18,
    acGetVariable = 0x1C,
    acSetVariable = 0x1D,
    acSetTarget2 = 0x20,
    acStringAdd = 0x21,
    acGetProperty = 0x22,
    acSetProperty = 0x23,
    acCloneSprite = 0x24,
    acRemoveSprite = 0x25,
    acTrace = 0x26,
    acStartDrag = 0x27,
    acEndDrag = 0x28,
    acStringLess = 0x29,
    acThrow = 0x2A,
    acCastOp = 0x2B,
    acImplementsOp = 0x2C,
    acRandomNumber = 0x30,
    acMBStringLength = 0x31,
    acCharToAscii = 0x32,
    acAsciiToChar = 0x33,
    acGetTime = 0x34,
    acMBStringExtract = 0x35,
    acMBCharToAscii = 0x36,
    acMBAsciiToChar = 0x37,
    acDelete = 0x3A,
    acDelete2 = 0x3B,
    acDefineLocal = 0x3C,
    acCallFunction = 0x3D,
    acReturn = 0x3E,
    acModulo = 0x3F,
    acNewObject = 0x40,
    acDefineLocal2 = 0x41,
    acInitArray = 0x42,
    acInitObject = 0x43,
    acTypeOf = 0x44,
    acTargetPath = 0x45,
    acEnumerate = 0x46,
    acAdd2 = 0x47,
    acLess2 = 0x48,
    acEquals2 = 0x49,
    acToNumber = 0x4A,
    acToString = 0x4B,
    acPushDuplicate = 0x4C,
    acStackSwap = 0x4D,
    acGetMember = 0x4E,
    acSetMember = 0x4F,
    acIncrement = 0x50,
    acDecrement = 0x51,
    acCallMethod = 0x52,
    acNewMethod = 0x53,
    acInstanceOf = 0x54,
    acEnumerate2 = 0x55,
    acBitAnd = 0x60,
    acBitOr = 0x61,
    acBitXor = 0x62,
    acBitLShift = 0x63,
    acBitRShift = 0x64,
    acBitURShift = 0x65,
    acStrictEquals = 0x66,
    acGreater = 0x67,
    acStringGreater = 0x68,
    acExtends = 0x69,
    // with a payload
    acGotoFrame = 0x81,
    acGetUrl = 0x83,
    acStoreRegister = 0x87,
    acConstantPool = 0x88,
    acWaitForFrame = 0x8A,
    acSetTarget = 0x8B,
    acGoToLabel = 0x8C,
    acWaitForFrame2 = 0x8D,
    acDefineFunction2 = 0x8E,
    acTry = 0x8F,
    acWith = 0x94,
    acPush = 0x96,
    acJump = 0x99,
    acGetUrl2 = 0x9A,
    acDefineFunction = 0x9B,
    acIf = 0x9D,
    acCall = 0x9E,
    acGotoFrame2 = 0x9F,
};

// Push values. A plain std::string is a string; the wrappers pick the other encodings.
struct TPushFloat {
    float Value;
};
struct TPushNull {};
struct TPushUndefined {};
struct TPushRegister {
    uint8_t Index;
};
struct TPushConstant {
    uint16_t Index;
}; // 8-bit form below 256
using TPushValue = std::variant<std::string, TPushFloat, TPushNull, TPushUndefined, TPushRegister, bool,
                                double, int32_t, TPushConstant>;

// DefineFunction2 flags as the little-endian word stores them.
enum TFunctionFlag : uint16_t {
    ffPreloadThis = 0x0001,
    ffSuppressThis = 0x0002,
    ffPreloadArguments = 0x0004,
    ffSuppressArguments = 0x0008,
    ffPreloadSuper = 0x0010,
    ffSuppressSuper = 0x0020,
    ffPreloadRoot = 0x0040,
    ffPreloadParent = 0x0080,
    ffPreloadGlobal = 0x0100,
};

class TActionWriter {
public:
    // Any action with no payload (codes below 0x80), or any code with the given payload.
    TActionWriter& Op(TActionCode code);
    TActionWriter& Raw(uint8_t code, const TBytes& payload = {});

    TActionWriter& Push(std::vector<TPushValue> values);
    TActionWriter& Push(TPushValue value) { return Push(std::vector<TPushValue>{std::move(value)}); }
    TActionWriter& ConstantPool(const std::vector<std::string>& strings);

    TActionWriter& GotoFrame(uint16_t frame); // 0-based
    TActionWriter& GetUrl(const std::string& url, const std::string& target);
    TActionWriter& GetUrl2(uint8_t sendVarsMethod, bool loadTarget, bool loadVariables);
    TActionWriter& StoreRegister(uint8_t index);
    TActionWriter& WaitForFrame(uint16_t frame, uint8_t skipCount);
    TActionWriter& WaitForFrame2(uint8_t skipCount);
    TActionWriter& SetTarget(const std::string& name);
    TActionWriter& GoToLabel(const std::string& label);
    TActionWriter& GotoFrame2(bool play, uint16_t sceneBias = 0);
    TActionWriter& With(const TActionWriter& body);

    // Jumps and branches to a label set before or after; offsets are resolved in Bytes().
    TActionWriter& Label(const std::string& name);
    TActionWriter& Jump(const std::string& label);
    TActionWriter& If(const std::string& label);
    TActionWriter& JumpOffset(int16_t offset); // a raw offset, for deliberately odd code
    TActionWriter& IfOffset(int16_t offset);

    TActionWriter& DefineFunction(const std::string& name, const std::vector<std::string>& params,
                                  const TActionWriter& body);
    struct TRegisterParam {
        uint8_t Register = 0; // 0: not in a register
        std::string Name;
    };
    TActionWriter& DefineFunction2(const std::string& name, uint8_t registerCount, uint16_t flags,
                                   const std::vector<TRegisterParam>& params, const TActionWriter& body);
    // try { body } catch (name or register) { catchBody } finally { finallyBody }.
    TActionWriter& Try(const TActionWriter& body, const TActionWriter* catchBody,
                       const TActionWriter* finallyBody, const std::string& catchName,
                       std::optional<uint8_t> catchRegister = {});

    // Common shorthands.
    TActionWriter& Stop() { return Op(TActionCode::acStop); }
    TActionWriter& Play() { return Op(TActionCode::acPlay); }
    TActionWriter& NextFrame() { return Op(TActionCode::acNextFrame); }
    TActionWriter& PrevFrame() { return Op(TActionCode::acPrevFrame); }
    TActionWriter& Trace(const std::string& text) { return Push(text).Op(TActionCode::acTrace); }

    // The assembled code; with `withEnd` the closing 0 of DoAction and button actions.
    TBytes Bytes(bool withEnd = true) const;
    size_t Size() const { return FCode.size(); }

private:
    void Header(uint8_t code, size_t length);
    TBytes FCode;
    std::map<std::string, size_t> FLabels;
    std::vector<std::pair<size_t, std::string>> FFixups; // position of the S16 offset, label
};

} // namespace sonavel::swfwriter
