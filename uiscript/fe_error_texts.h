// Every message a UI script's loader and parser report through the error
// callback, as the Shift-JIS bytes the engine shows (each with its text
// beside it). Formats take the named words in the order the comment gives.
#pragma once

namespace qn::fe_message {

// ファイル読み込みコールバックがセットされていません
inline constexpr const char kNoReadCallback[] =
    "\x83t\x83@\x83"
    "C\x83\x8B\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x83R\x81[\x83\x8B\x83o\x83"
    "b\x83N\x82\xAA\x83Z\x83"
    "b\x83g\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1";
// ファイル読み込みに失敗 (%s): the file name
inline constexpr const char kReadFailed[] =
    "\x83t\x83@\x83"
    "C\x83\x8B\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s (%s)";
// ファイルが大きすぎます (%s: %s バイト、上限 %s バイト): the file name, its
// size and the most a script's source may hold, in bytes
inline constexpr const char kFileTooLarge[] =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x91\xE5\x82\xAB\x82\xB7\x82\xAC\x82\xDC\x82\xB7 (%s: %s \x83o\x83"
    "C\x83g\x81"
    "A\x8F\xE3\x8C\xC0 %s \x83o\x83"
    "C\x83g)";
// インクルードが循環しています (%s): the file name
inline constexpr const char kIncludeCycle[] =
    "\x83"
    "C\x83\x93\x83N\x83\x8B\x81[\x83h\x82\xAA\x8Fz\x8A\xC2\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7 (%s)";
// インクルードが深すぎます (%s): the file name
inline constexpr const char kIncludeTooDeep[] =
    "\x83"
    "C\x83\x93\x83N\x83\x8B\x81[\x83h\x82\xAA\x90[\x82\xB7\x82\xAC\x82\xDC\x82\xB7 (%s)";
// 単語が長すぎます > %s: the line
inline constexpr const char kWordTooLong[] = "\x92P\x8C\xEA\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xDC\x82\xB7 > %s";
// 行が長すぎます > %s: the line
inline constexpr const char kLineTooLong[] = "\x8Ds\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xDC\x82\xB7 > %s";

// #%s定義に不正があります。 : %s: the block name ("DEFINE", "SUBCOMMAND"), the line
inline constexpr const char kBadDefinition[] =
    "#%s\x92\xE8\x8B`\x82\xC9\x95s\x90\xB3\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81"
    "B : %s";
// 未定義のオブジェクトタイプです。 : %s: the line
inline constexpr const char kUnknownObjectType[] =
    "\x96\xA2\x92\xE8\x8B`\x82\xCC\x83I\x83u\x83W\x83"
    "F\x83N\x83g\x83^\x83"
    "C\x83v\x82\xC5\x82\xB7\x81"
    "B : %s";
// オブジェクト名に不正があります。 : %s: the line
inline constexpr const char kBadObjectName[] =
    "\x83I\x83u\x83W\x83"
    "F\x83N\x83g\x96\xBC\x82\xC9\x95s\x90\xB3\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81"
    "B : %s";
// 配列数に不正があります。 : %s: the line
inline constexpr const char kBadElementCount[] =
    "\x94z\x97\xF1\x90\x94\x82\xC9\x95s\x90\xB3\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81"
    "B : %s";
// 未知のパラメータです > %s: the parameter word
inline constexpr const char kUnknownParameter[] =
    "\x96\xA2\x92m\x82\xCC\x83p\x83\x89\x83\x81\x81[\x83^\x82\xC5\x82\xB7 > %s";
// パラメータが多すぎます > %s: the header line
inline constexpr const char kTooManyParameters[] =
    "\x83p\x83\x89\x83\x81\x81[\x83^\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xDC\x82\xB7 > %s";
// 未定義のオブジェクトです > %s: the object name
inline constexpr const char kUndefinedObject[] =
    "\x96\xA2\x92\xE8\x8B`\x82\xCC\x83I\x83u\x83W\x83"
    "F\x83N\x83g\x82\xC5\x82\xB7 > %s";
// 未知のモーションタイプです : %s: the motion type word
inline constexpr const char kUnknownMotionType[] =
    "\x96\xA2\x92m\x82\xCC\x83\x82\x81[\x83V\x83\x87\x83\x93\x83^\x83"
    "C\x83v\x82\xC5\x82\xB7 : %s";
// 未定義のパラメータです : %s: the channel word
inline constexpr const char kUndefinedChannel[] =
    "\x96\xA2\x92\xE8\x8B`\x82\xCC\x83p\x83\x89\x83\x81\x81[\x83^\x82\xC5\x82\xB7 : %s";
// オブジェクト名が不正です > %s: the object reference
inline constexpr const char kBadObjectReference[] =
    "\x83I\x83u\x83W\x83"
    "F\x83N\x83g\x96\xBC\x82\xAA\x95s\x90\xB3\x82\xC5\x82\xB7 > %s";

}  // namespace qn::fe_message
