// Hash map from a string to a string of the same width.
#pragma once

#include "base/ca_string_key_ops.h"
#include "base/cca_hash_map.h"

template <class S>
class CCA_StrStrMapT
    : public CCA_HashMapBase<S, typename CA_StringKeyOps<S>::Arg, S, CA_StringKeyOps<S>> {};

using CCA_StrStrMap = CCA_StrStrMapT<CCA_String>;
using CCA_WStrWStrMap = CCA_StrStrMapT<CCA_WString>;
