#pragma once
// The settings object of one import or export: every setting named by the
// import-control keyword table, the state of each key (not given, erroneous,
// derived, from an import control file, from the data file, from an export
// description), the messages collected while reading, and the report texts.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "transfer/core/keywords.h"
#include "transfer/core/line_strings.h"
#include "transfer/core/params.h"
#include "transfer/core/vocabulary.h"

namespace kelo {

// Source kinds of the data.
enum : int32_t { sk_File = 0, sk_Clipboard = 1, sk_Stream = 2 };

struct TWekMessage {
  std::string Text;
  bool Warning = false;
  friend bool operator==(const TWekMessage&, const TWekMessage&) = default;
};

// The older level keys 50..53 as one source gave them.
struct TWekLegacyLevelKeys {
  bool RmsGiven = false, Rms = false;              // Data_LevelRefIsRms
  bool SoundGiven = false, Sound = false;          // Data_IsSound
  bool PowerGiven = false, Power = false;          // Data_IsPower
  bool ImpedanceGiven = false, Impedance = false;  // Data_IsImpedance
};

class TWekCtrlBase {
 public:
  TWekCtrlBase(int32_t DataSetNo, bool AcceptEmpty);
  virtual ~TWekCtrlBase() = default;
  TWekCtrlBase(const TWekCtrlBase&) = delete;
  TWekCtrlBase& operator=(const TWekCtrlBase&) = delete;

  // Copies every setting, state and override flag (not the data set number); with Full also
  // appends Source's report and takes over its messages with their marks.
  virtual void Assign(const TWekCtrlBase& Source, bool Full);

  // ---- messages
  void AddWarning(const std::string& Text) { AddEntry(Text, true); }
  void AddMessage(const std::string& Text) { AddEntry(Text, false); }
  void AddWarningFmt(const char* Fmt, ...) __attribute__((format(printf, 2, 3)));
  void AddMessageFmt(const char* Fmt, ...) __attribute__((format(printf, 2, 3)));
  bool HasWarnings() const;
  bool HasPlainMessages() const;
  void ClearMessages() { FMessages.clear(); }
  const std::vector<TWekMessage>& Messages() const { return FMessages; }

  // ---- key states
  uint32_t KeyState(int32_t Key) const;
  void SetKeyState(int32_t Key, uint32_t State);
  bool KeyOverride(int32_t Key) const;
  void SetKeyOverride(int32_t Key, bool Flag);
  bool IsKeyGiven(int32_t Key) const;
  bool IsKeyDerived(int32_t Key) const;
  bool IsKeyKnown(int32_t Key) const { return IsKeyGiven(Key) || IsKeyDerived(Key); }
  void SetKeyDerived(int32_t Key) { SetKeyState(Key, ks_Derived); }
  // Each key keeps the larger of its own and Other's state.
  void MergeKeyStates(const TWekCtrlBase& Other);

  // ---- commands, kinds, counts
  bool IsResetCommandOnly() const;
  bool IsNoInheritance() const;
  bool IsDataFormatGiven() const { return IsKeyGiven(wk_Data_Format) || IsResetCommandOnly(); }
  bool HasLogTable() const { return Interpreter.LogParamType != 0; }
  bool IsParamKeyGiven(int32_t I) const { return I >= 0 && I < 6 && IsKeyGiven(wk_Param_Coord_x1 + I); }
  bool AnyParamKeyGiven() const;
  int32_t CurveCount() const;
  void ParamsFromFileName() { Params->EvaluateFormulas(FileName); }
  int32_t NumberByteSize() const { return NumberSizeOf(Interpreter.NumFormat); }
  int32_t StreamFormatVersion() const { return Interpreter.StreamFormatVersion; }

  // ---- source
  // 0 when A and B are the same object or name the same file (any case), else 1.
  static int32_t SourceDiffers(const TWekCtrlBase* A, const TWekCtrlBase* B);
  void SetFileName(const std::string& Path);
  std::string SourceName() const;
  std::string SourcePath() const;
  std::string SourceCaption() const;
  void SetBlockStrings(const TWekBlockStrings& Strings);
  TWekBlockStrings GetBlockStrings() const;

  // ---- report and message texts
  void AddReportLine(const std::string& Text);
  std::string ScalingReport() const;
  // Text, two line breaks and the source line ("Data file: %s, Line number %d, ...").
  // LineNo is 0-based, -1 for none.
  std::string DecorateMessage(const std::string& Text, int32_t LineNo) const;
  std::string DecorateMessageFmt(int32_t LineNo, const char* Fmt, ...) const
      __attribute__((format(printf, 3, 4)));

  // ---- levels and scaling
  double LevelReference() const;
  void FillCurveScalingDefaults();
  void FillDataFromCurveScaling();
  bool IsAcousticLevel() const;
  bool IsImpedanceLevel() const;
  // The older level keys of one source, which count only when the source lacks key 48.
  void ApplyLegacyLevelKeys(const TWekLegacyLevelKeys& Keys, bool LevelTypeGiven, uint32_t SourceState);
  // Recomputes the active flags of both scaling records and the data record's derived fields.
  void NormalizeRecords();

  // ---- comparisons (whether a data set may join a graph made for another)
  bool SameXAxisSettings(const TWekCtrlBase& Other, bool IgnoreRange) const;
  bool SameGraphSettings(const TWekCtrlBase& Other, bool IgnoreRanges) const;
  bool SameDataKind(const TWekDataRec& Other) const;
  bool SameCurveScalingKind(const TDataKindRec& DataKind) const;

  // ---- fields
  int32_t DataSetNo;
  TWekCommands CommandSet = 0;
  bool IsInterface = false;
  int32_t SourceKind = sk_File;
  std::string FileName;
  std::string Report;
  TWekInterpreterRec Interpreter;
  TWekLogFileFormatRec LogFormat;
  TWekDataRec Data;
  TWekScalingRec DataScaling;   // keys 58..69
  TWekScalingRec CurveScaling;  // keys 70..85
  TWekGraphViewRec Graph;
  std::unique_ptr<TWekParamObj> Params;

 private:
  void AddEntry(const std::string& Text, bool Warning);
  bool GivenForComparison(int32_t Key) const;
  bool SameKeyValue(int32_t Key, const TWekCtrlBase& Other) const;

  std::array<uint32_t, ImportCtrlKeyCount> FStates{};
  std::array<bool, ImportCtrlKeyCount> FOverrides{};
  std::vector<TWekMessage> FMessages;  // sorted without regard to case, no duplicates
};

}  // namespace kelo
