// Creation records ("WekCreateCurve") come with curves and contours of projects
// and form files: read the bytes as each of the three descriptors, write what
// was read and read it once more.
#include <cstdint>
#include <vector>

#include "proc_core/core/create_descriptors.h"

using namespace kelo;

namespace {

template <class D>
void readBack(const TCurveUserParamRec& Rec) {
  D d(&Rec);
  TCurveUserParamRec again;
  d.StoreToRecord(again);
  D reread(&again);
  (void)reread;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TCurveUserParamRec rec;
  rec.Name = SWekCreateCurve;
  rec.Data.assign(data, data + size);
  rec.Size = static_cast<int32_t>(size);
  readBack<TWekCreateContourObject>(rec);
  readBack<TWekCreateBallonObject>(rec);
  TWekCreateCurveObject c;
  c.ReadFromRecord(rec);
  return 0;
}
