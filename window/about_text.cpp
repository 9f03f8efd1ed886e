#include "window/about_text.h"

namespace sonavel {

const std::vector<std::string>& AboutLines() {
    // The paragraph (lines 11-15) is wrapped at 46 bytes of the GBK code page: 23 full-width
    // characters a line, the first starting with four spaces; the last line is what is left.
    static const std::vector<std::string> lines = {
        "Sonavel V6010",
        "",
        "版权所有 (C) 2006-2026 Sonavel 项目",
        "",
        "作者姓名：Sonavel 项目组",
        "作者信箱：support@sonavel.example.com",
        "软件主页：https://sonavel.example.com/",
        "客服电话：请见软件主页",
        "客服QQ：请见软件主页",
        "",
        "    Sonavel 是一款真人发音的英语音标学习软件，",
        "适合英语初学者和所有希望纠正自己英语发音的人使",
        "用。软件由发音规则、重音规则、单元音、双元音和",
        "辅音五个部分组成，生动有趣，寓教于乐，也可以用",
        "来教孩子学习英语音标。",
    };
    return lines;
}

std::string AboutText() {
    std::string text;
    for (const std::string& line : AboutLines())
        text += line + "\r\n";
    return text;
}

} // namespace sonavel
