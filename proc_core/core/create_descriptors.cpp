/*
 * Converts creation descriptors to and from the byte block of a user parameter record.
 * StoreToRecord and ReadFromRecord go through the virtual stream methods; the contour and balloon
 * descriptors let the base class handle its block first and put their own behind it. Fields carry
 * no names in the stream, so each load method must read in exactly the order its save method
 * writes.
 */
#include "proc_core/core/create_descriptors.h"

#include <strings.h>

#include <algorithm>
#include <exception>

#include "curvedata/model/curve.h"
#include "foundation/core/utils.h"
#include "foundation/stream/streamer.h"

namespace kelo {

const char* const SWekCreateCurve = "WekCreateCurve";

namespace {

// Blocks from version 2 on end with the level type as a number; for version 1 LoadFromStream
// derives it from three flags.
constexpr int32_t kBaseVersion = 2;
constexpr int32_t kSubVersion = 1;
// A formula system longer than this is no entry of a dialog.
constexpr int32_t kMaxFormulaLength = 1 << 20;

bool hasName(const TCurveUserParamRec& Rec) { return strcasecmp(Rec.Name.c_str(), SWekCreateCurve) == 0; }

}  // namespace

// ---------------------------------------------------------------- base

TWekCreateCurveObject::TWekCreateCurveObject(const TCurveDataBase* Curve) {
  // Virtual calls in a constructor stay with the class being built, so this reads just the base
  // block, even when a contour or balloon block follows it.
  if (!Curve || !ReadFromRecord(Curve->UserParam)) Reset();
}

void TWekCreateCurveObject::resetBase() {
  XRange = {0.0, 1.0};
  NumPoints = 5;
  XAxisType = 0;
  DataKind = {0, 0, 0.0};
  ForceReal = true;
  Formula = "|Example:\r\n  x^2 + x + 1";
  OrdinateSide = 0;
}

void TWekCreateCurveObject::Reset() { resetBase(); }

void TWekCreateCurveObject::SaveToStream(TQStreamer& S) const {
  bool acoustic = false, power = false, impedance = false;
  DBLevelTypeFlags(DataKind.DBLevelType, acoustic, power, impedance);
  S.WriteBlockBegin(kBaseVersion);
  S.WriteDouble(XRange.Min);
  S.WriteDouble(XRange.Max);
  S.WriteInteger(NumPoints);
  S.WriteInteger(XAxisType);
  // The stream order is power, acoustic, impedance, unlike the argument order of the helper above;
  // the loader depends on it.
  S.WriteBoolean(power);
  S.WriteBoolean(acoustic);
  S.WriteBoolean(impedance);
  S.WriteInteger(DataKind.Domain);
  S.WriteBoolean(ForceReal);
  S.WriteString(Formula);
  S.WriteInteger(OrdinateSide);
  S.WriteReserved(4);
  S.WriteInteger(DataKind.DBLevelType);
  S.WriteBlockEnd();
}

void TWekCreateCurveObject::LoadFromStream(TQStreamer& S) {
  const int32_t v = S.ReadBlockBegin(kBaseVersion);
  S.ReadDouble(XRange.Min);
  S.ReadDouble(XRange.Max);
  S.ReadInteger(NumPoints);
  S.ReadInteger(XAxisType);
  bool power = false, acoustic = false, impedance = false;
  S.ReadBoolean(power);
  S.ReadBoolean(acoustic);
  S.ReadBoolean(impedance);
  S.ReadInteger(DataKind.Domain);
  S.ReadBoolean(ForceReal);
  S.ReadString(Formula, 0, 0, kMaxFormulaLength);
  S.ReadInteger(OrdinateSide);
  // Must skip as many bytes as SaveToStream reserves, or the level type would be read from the
  // wrong place.
  S.SkipReserved(4);
  if (v >= 2)
    S.ReadInteger(DataKind.DBLevelType);
  else
    DataKind.DBLevelType = DBLevelTypeFromFlags(power, impedance, acoustic, dbl_Peak);
  DataKind.Reference = 0.0;  // not stored
  S.ReadBlockEnd();
}

bool TWekCreateCurveObject::ReadFromRecord(const TCurveUserParamRec& Rec) {
  if (!hasName(Rec) || Rec.Size <= 4) return false;
  // The byte count comes from a file: never read beyond the bytes there are.
  const size_t n = std::min(static_cast<size_t>(Rec.Size), Rec.Data.size());
  // Fields behind a damaged spot keep what the object held before, which for a newly built
  // descriptor is the defaults.
  try {
    TQStreamer s = TQStreamer::CreateInMemory(Rec.Data.data(), static_cast<int64_t>(n));
    LoadFromStream(s);
  } catch (const std::exception&) {
    // A damaged descriptor keeps what was read before the damage.
  }
  // True also after a caught error, so the constructors keep the partly read entries instead of
  // resetting them.
  return true;
}

void TWekCreateCurveObject::StoreToRecord(TCurveUserParamRec& Rec) const {
  TQStreamer s = TQStreamer::CreateInMemory();
  SaveToStream(s);
  const int64_t size = s.GetSize();
  uint8_t* block = AllocCurveUserParam(SWekCreateCurve, static_cast<int32_t>(size), Rec);
  if (block && size > 0) std::copy_n(s.GetMemory(), size, block);
}

void TWekCreateCurveObject::StoreToCurve(TCurveDataBase& Curve) const { StoreToRecord(Curve.UserParam); }

// ---------------------------------------------------------------- contour

TWekCreateContourObject::TWekCreateContourObject() { Reset(); }

TWekCreateContourObject::TWekCreateContourObject(const TCurveUserParamRec* Rec) {
  // Here the virtual load is already the contour's own, so both blocks are read.
  if (!Rec || !ReadFromRecord(*Rec)) Reset();
}

void TWekCreateContourObject::Reset() {
  resetBase();
  YRange = {0.0, 1.0};
  NumPointsY = 5;
  YAxisType = 0;
  AngularY = false;
  // Has to follow resetBase, which sets the example with x alone.
  Formula = "|Example:\r\n  (x*y)^2 + x*y + 1";
}

void TWekCreateContourObject::SaveToStream(TQStreamer& S) const {
  TWekCreateCurveObject::SaveToStream(S);
  S.WriteBlockBegin(kSubVersion);
  S.WriteDouble(YRange.Min);
  S.WriteDouble(YRange.Max);
  S.WriteInteger(NumPointsY);
  S.WriteInteger(YAxisType);
  S.WriteBoolean(AngularY);
  S.WriteBlockEnd();
}

void TWekCreateContourObject::LoadFromStream(TQStreamer& S) {
  TWekCreateCurveObject::LoadFromStream(S);
  S.ReadBlockBegin(kSubVersion);
  S.ReadDouble(YRange.Min);
  S.ReadDouble(YRange.Max);
  S.ReadInteger(NumPointsY);
  S.ReadInteger(YAxisType);
  S.ReadBoolean(AngularY);
  S.ReadBlockEnd();
}

// ---------------------------------------------------------------- balloon

TWekCreateBallonObject::TWekCreateBallonObject() { Reset(); }

TWekCreateBallonObject::TWekCreateBallonObject(const TCurveUserParamRec* Rec) {
  if (!Rec || !ReadFromRecord(*Rec)) Reset();
}

void TWekCreateBallonObject::Reset() {
  resetBase();
  MeshKind = 0;
  MeshAngle = 5.0;
  MeshFactor = 1.0;
  Formula =
      "|Example:\r\nc = 343;  k = 2*pi*x/c;  W = 0.2;  H = 0.1;\r\nDirR = 0.5*(1.0 + 0.1 + cos(Rad(phi))*(1.0 - "
      "0.1));\r\nDirW:= sinc(0.5*W*k*sin(Rad(phi)));\r\nDirH:= "
      "sinc(0.5*H*k*cos(Rad(phi))*cos(Rad(theta)));\r\nResult = DirW*DirH*DirR";
}

void TWekCreateBallonObject::SaveToStream(TQStreamer& S) const {
  TWekCreateCurveObject::SaveToStream(S);
  S.WriteBlockBegin(kSubVersion);
  S.WriteDouble(MeshFactor);
  S.WriteDouble(MeshAngle);
  S.WriteInteger(MeshKind);
  S.WriteBlockEnd();
}

void TWekCreateBallonObject::LoadFromStream(TQStreamer& S) {
  TWekCreateCurveObject::LoadFromStream(S);
  const int32_t v = S.ReadBlockBegin(kSubVersion);
  // Read into locals first: an error on the way, or a block that turns out to be a contour's,
  // leaves no half-read mesh in the members.
  double factor = MeshFactor, angle = MeshAngle;
  int32_t kind = MeshKind;
  S.ReadDouble(factor);
  S.ReadDouble(angle);
  S.ReadInteger(kind);
  // Bytes left behind the balloon's fields: in a version-1 block this is the
  // contour descriptor that earlier balloon windows stored, whose y range and
  // count are no mesh; in a newer block, newer data.
  const bool newer = S.NewerData;
  // Cleared so that the flag after ReadBlockEnd speaks for this block alone; what was known before
  // is merged back below.
  S.NewerData = false;
  S.ReadBlockEnd();
  const bool leftOver = S.NewerData;
  S.NewerData = newer || (leftOver && v > kSubVersion);
  // A contour block with y range 0 to 90 and 19 points would read as factor 0, angle 90 and kind
  // 19. Its y axis type and angular flag remain unread, and these leftover bytes give it away.
  if (leftOver && v == kSubVersion) {
    MeshKind = 0;
    MeshAngle = 5.0;
    MeshFactor = 1.0;
    return;
  }
  MeshFactor = factor;
  MeshAngle = angle;
  MeshKind = kind;
}

// ---------------------------------------------------------------- tests and texts

bool IsCreatedByFormulaRecord(const TCurveUserParamRec& Rec) { return hasName(Rec) && Rec.Size > 0; }

bool IsCurveCreatedByFormula(const TCurveDataBase* Curve) { return Curve && IsCreatedByFormulaRecord(Curve->UserParam); }

std::string FormulaInfoText(const std::string& Formula) { return "Created by formula\r\n\r\n" + Formula; }

}  // namespace kelo
