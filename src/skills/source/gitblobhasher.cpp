// SPDX-License-Identifier: MIT
#include "gitblobhasher.h"

#include "platform/digest.h"

namespace GitBlobHasher {

QByteArray digest(QByteArrayView data)
{
    Digest sha1(Digest::Algorithm::Sha1);
    QByteArray header("blob ");
    header.append(QByteArray::number(data.size())).append('\0');
    sha1.update(header);
    sha1.update(data);
    return sha1.finalHex();
}

} // namespace GitBlobHasher
