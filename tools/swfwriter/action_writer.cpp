/*
 * Assembles AVM1 bytecode in FCode, one action per call, with calls chained through the returned
 * reference. Methods with operands build a payload and hand it to Raw, which puts the code and
 * length before it. Jump and If leave zero offsets and a note in FFixups, Label records positions
 * in FLabels, and Bytes joins the two in a copy of the code. Bodies of functions, with and try
 * come from separate writers, so labels are not shared between a body and its surroundings.
 */
#include "tools/swfwriter/action_writer.h"

#include <stdexcept>

namespace sonavel::swfwriter {

// Codes from 0x80 up carry a 16-bit length, low byte first: 300 is written as 2C 01. Lower codes
// have no length field, and a payload must stay within 65535 bytes.
void TActionWriter::Header(uint8_t code, size_t length) {
    FCode.push_back(code);
    if (code >= 0x80) {
        FCode.push_back(uint8_t(length));
        FCode.push_back(uint8_t(length >> 8));
    }
}

// For a code of 0x80 or more, such as acCall, this writes a length of 0.
TActionWriter& TActionWriter::Op(TActionCode code) {
    return Raw(uint8_t(code));
}

TActionWriter& TActionWriter::Raw(uint8_t code, const TBytes& payload) {
    Header(code, payload.size());
    FCode.insert(FCode.end(), payload.begin(), payload.end());
    return *this;
}

// Packs all values into a single Push action, each as a type byte followed by its data. They are
// pushed in order, so the last one ends on top of the stack.
TActionWriter& TActionWriter::Push(std::vector<TPushValue> values) {
    TBitWriter w;
    for (const auto& v : values) {
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    w.U8(0);
                    w.String(x);
                } else if constexpr (std::is_same_v<T, TPushFloat>) {
                    w.U8(1);
                    w.Float32(x.Value);
                } else if constexpr (std::is_same_v<T, TPushNull>) {
                    w.U8(2);
                } else if constexpr (std::is_same_v<T, TPushUndefined>) {
                    w.U8(3);
                } else if constexpr (std::is_same_v<T, TPushRegister>) {
                    w.U8(4);
                    w.U8(x.Index);
                } else if constexpr (std::is_same_v<T, bool>) {
                    w.U8(5);
                    w.U8(x ? 1 : 0);
                } else if constexpr (std::is_same_v<T, double>) {
                    w.U8(6);
                    w.DoubleAvm1(x);
                } else if constexpr (std::is_same_v<T, int32_t>) {
                    w.U8(7);
                    w.S32(x);
                } else if constexpr (std::is_same_v<T, TPushConstant>) {
                    // Index 255 still fits type 8 with one byte, while 256 needs type 9 with a
                    // 16-bit index.
                    if (x.Index < 256) {
                        w.U8(8);
                        w.U8(uint8_t(x.Index));
                    } else {
                        w.U8(9);
                        w.U16(x.Index);
                    }
                }
            },
            v);
    }
    return Raw(0x96, w.Take());
}

// A TPushConstant index is the string's position in this list, counted from 0.
TActionWriter& TActionWriter::ConstantPool(const std::vector<std::string>& strings) {
    TBitWriter w;
    w.U16(uint16_t(strings.size()));
    for (const auto& s : strings)
        w.String(s);
    return Raw(0x88, w.Take());
}

TActionWriter& TActionWriter::GotoFrame(uint16_t frame) {
    TBitWriter w;
    w.U16(frame);
    return Raw(0x81, w.Take());
}

TActionWriter& TActionWriter::GetUrl(const std::string& url, const std::string& target) {
    TBitWriter w;
    w.String(url);
    w.String(target);
    return Raw(0x83, w.Take());
}

// Everything shares one byte: the method in the top two bits, four zero bits, then the two flags.
// Method 1 with loadTarget alone gives 0x42.
TActionWriter& TActionWriter::GetUrl2(uint8_t sendVarsMethod, bool loadTarget, bool loadVariables) {
    TBitWriter w;
    w.UBits(sendVarsMethod, 2);
    w.UBits(0, 4);
    w.Bit(loadTarget);
    w.Bit(loadVariables);
    return Raw(0x9A, w.Take());
}

TActionWriter& TActionWriter::StoreRegister(uint8_t index) {
    return Raw(0x87, {index});
}

TActionWriter& TActionWriter::WaitForFrame(uint16_t frame, uint8_t skipCount) {
    return Raw(0x8A, {uint8_t(frame), uint8_t(frame >> 8), skipCount});
}

TActionWriter& TActionWriter::WaitForFrame2(uint8_t skipCount) {
    return Raw(0x8D, {skipCount});
}

TActionWriter& TActionWriter::SetTarget(const std::string& name) {
    TBitWriter w;
    w.String(name);
    return Raw(0x8B, w.Take());
}

TActionWriter& TActionWriter::GoToLabel(const std::string& label) {
    TBitWriter w;
    w.String(label);
    return Raw(0x8C, w.Take());
}

TActionWriter& TActionWriter::GotoFrame2(bool play, uint16_t sceneBias) {
    TBitWriter w;
    w.UBits(0, 6);
    w.Bit(sceneBias != 0);
    w.Bit(play);
    // The bias word exists only when its flag bit is set, so the two tests on sceneBias must
    // agree.
    if (sceneBias) w.U16(sceneBias);
    return Raw(0x9F, w.Take());
}

// The action's own payload is just the 16-bit body size, and the body follows outside the action
// length. The body is copied now, so its labels must be defined already and later additions to it
// have no effect here.
TActionWriter& TActionWriter::With(const TActionWriter& body) {
    TBytes code = body.Bytes(false);
    Raw(0x94, {uint8_t(code.size()), uint8_t(code.size() >> 8)});
    FCode.insert(FCode.end(), code.begin(), code.end());
    return *this;
}

// Marks where the next action will start. Defining a name again moves it for all jumps to it,
// including earlier ones, because offsets are worked out in Bytes.
TActionWriter& TActionWriter::Label(const std::string& name) {
    FLabels[name] = FCode.size();
    return *this;
}

TActionWriter& TActionWriter::Jump(const std::string& label) {
    Raw(0x99, {0, 0});
    // The two placeholder bytes are the last ones written, so the offset field starts at size - 2.
    FFixups.emplace_back(FCode.size() - 2, label);
    return *this;
}

TActionWriter& TActionWriter::If(const std::string& label) {
    Raw(0x9D, {0, 0});
    FFixups.emplace_back(FCode.size() - 2, label);
    return *this;
}

// The offset counts from the end of this five-byte action, so -5 jumps back to the action itself.
TActionWriter& TActionWriter::JumpOffset(int16_t offset) {
    return Raw(0x99, {uint8_t(offset), uint8_t(uint16_t(offset) >> 8)});
}

TActionWriter& TActionWriter::IfOffset(int16_t offset) {
    return Raw(0x9D, {uint8_t(offset), uint8_t(uint16_t(offset) >> 8)});
}

TActionWriter& TActionWriter::DefineFunction(const std::string& name, const std::vector<std::string>& params,
                                             const TActionWriter& body) {
    TBytes code = body.Bytes(false);
    TBitWriter w;
    w.String(name);
    w.U16(uint16_t(params.size()));
    for (const auto& p : params)
        w.String(p);
    // The body size closes the payload. The body's bytes come after it and are not counted in the
    // action length.
    w.U16(uint16_t(code.size()));
    Raw(0x9B, w.Take());
    FCode.insert(FCode.end(), code.begin(), code.end());
    return *this;
}

// registerCount and flags are written as given and not checked against params, so the caller must
// keep them consistent.
TActionWriter& TActionWriter::DefineFunction2(const std::string& name, uint8_t registerCount, uint16_t flags,
                                              const std::vector<TRegisterParam>& params,
                                              const TActionWriter& body) {
    TBytes code = body.Bytes(false);
    TBitWriter w;
    w.String(name);
    w.U16(uint16_t(params.size()));
    w.U8(registerCount);
    w.U16(flags);
    for (const auto& p : params) {
        w.U8(p.Register);
        w.String(p.Name);
    }
    w.U16(uint16_t(code.size()));
    Raw(0x8E, w.Take());
    FCode.insert(FCode.end(), code.begin(), code.end());
    return *this;
}

// Null and empty bodies differ: a null catchBody or finallyBody clears its flag, while an empty
// writer sets it with size 0. All three sizes are written in either case. With catchRegister
// given, catchName is ignored.
TActionWriter& TActionWriter::Try(const TActionWriter& body, const TActionWriter* catchBody,
                                  const TActionWriter* finallyBody, const std::string& catchName,
                                  std::optional<uint8_t> catchRegister) {
    TBytes tryCode = body.Bytes(false);
    TBytes catchCode = catchBody ? catchBody->Bytes(false) : TBytes{};
    TBytes finallyCode = finallyBody ? finallyBody->Bytes(false) : TBytes{};
    TBitWriter w;
    // The flags fill one byte, with catch lowest: a catch by name gives 0x01, a catch by register
    // plus a finally gives 0x07.
    w.UBits(0, 5);
    w.Bit(catchRegister.has_value());
    w.Bit(finallyBody != nullptr);
    w.Bit(catchBody != nullptr);
    w.U16(uint16_t(tryCode.size()));
    w.U16(uint16_t(catchCode.size()));
    w.U16(uint16_t(finallyCode.size()));
    if (catchRegister)
        w.U8(*catchRegister);
    else
        w.String(catchName);
    Raw(0x8F, w.Take());
    FCode.insert(FCode.end(), tryCode.begin(), tryCode.end());
    FCode.insert(FCode.end(), catchCode.begin(), catchCode.end());
    FCode.insert(FCode.end(), finallyCode.begin(), finallyCode.end());
    return *this;
}

// Patches a copy, so the writer can be extended and asked again. An undefined label throws.
TBytes TActionWriter::Bytes(bool withEnd) const {
    TBytes out = FCode;
    for (const auto& [at, label] : FFixups) {
        auto it = FLabels.find(label);
        if (it == FLabels.end()) throw std::invalid_argument("action label not defined: " + label);
        // Jumps are relative to the byte after the offset field. For a Jump at position 0 the
        // field is at 3, so a label at 8 gives 3 and one at 0 gives -5. The distance must fit in
        // 16 signed bits.
        long offset = long(it->second) - long(at + 2);
        out[at] = uint8_t(offset);
        out[at + 1] = uint8_t(uint16_t(int16_t(offset)) >> 8);
    }
    // Embedded bodies are taken without this byte, because their stored size marks their end.
    if (withEnd) out.push_back(0);
    return out;
}

} // namespace sonavel::swfwriter
