// SPDX-License-Identifier: LicenseRef-Velvane
// The client side of the XMP toolkit in one include: the wrappers and their
// instances over std::string, the only string type clients use.

#ifndef VV_XMP_HPP
#define VV_XMP_HPP

#include <string>

#include "xmp/toolkit/public/include/TXMPDocOps.hpp"
#include "xmp/toolkit/public/include/TXMPFiles.hpp"
#include "xmp/toolkit/public/include/TXMPIterator.hpp"
#include "xmp/toolkit/public/include/TXMPMeta.hpp"
#include "xmp/toolkit/public/include/TXMPUtils.hpp"
#include "xmp/toolkit/public/include/XMP_Const.h"
#include "xmp/toolkit/public/include/XMP_Options.h"
#include "xmp/toolkit/public/include/XMP_PacketOptions.h"

using SXMPMeta = TXMPMeta<std::string>;
using SXMPIterator = TXMPIterator<std::string>;
using SXMPUtils = TXMPUtils<std::string>;
using SXMPDocOps = TXMPDocOps<std::string>;
using SXMPFiles = TXMPFiles<std::string>;

#endif  // VV_XMP_HPP
