#!/usr/bin/env bash
# Makes a lab's signing keys in DIR with openssl, as a lab would (docs/RECORDS.md), each
# certificate with fixed dates so that the tests may sign at fixed moments:
#   lab-ca.pem        the lab's CA (EC P-256), "River Lab CA", 2019 to 2039
#   ann.p12           Ann Analyst, EC P-256, of the lab's CA, 2024 to 2034     (ann-secret)
#   rob.p12           Rob Reviewer, RSA 2048, of the lab's CA, 2024 to 2034    (rob-secret)
#   rogue-ca.pem      another CA of the same name, "River Lab CA"
#   rogue-ann.p12/pem Ann Analyst again, of the rogue CA                       (ann-secret)
#   eve.p12           Eve Expired, of the lab's CA, 2020 to 2021               (eve-secret)
#   sam.p12           Sam Server, a certificate for TLS servers only           (sam-secret)
#   ca.p12            the lab CA's own key and certificate                     (ca-secret)
# Every .p12 and key is readable by its owner alone.
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
cat > signer.cnf <<'END'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,nonRepudiation
extendedKeyUsage=emailProtection
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
END
cat > server.cnf <<'END'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
END
cat > ca-ext.cnf <<'END'
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
subjectKeyIdentifier=hash
END

# openssl ca, which sets both dates of a certificate; a database a CA.
config() {  # CA
  mkdir -p "db-$1"
  : > "db-$1/index.txt"
  echo 1000 > "db-$1/serial"
  cat > "$1.cnf" <<END
[ca]
default_ca = this
[this]
database = $PWD/db-$1/index.txt
new_certs_dir = $PWD/db-$1
serial = $PWD/db-$1/serial
default_md = sha256
policy = any
unique_subject = no
[any]
organizationName = optional
commonName = supplied
END
}
ca() {  # NAME: a self-signed CA "River Lab CA", 2019 to 2039
  config "$1"
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$1.key" -out "$1.csr" \
    -subj "/O=River Lab/CN=River Lab CA" 2>/dev/null
  openssl ca -batch -selfsign -config "$1.cnf" -keyfile "$1.key" -in "$1.csr" -out "$1.pem" -notext \
    -startdate 20190101000000Z -enddate 20390101000000Z -extfile ca-ext.cnf 2>/dev/null
}
person() {  # FILE CN KEYOPTS CA EXTFILE PASS START END
  local file=$1 cn=$2 keyopts=$3 issuer=$4 ext=$5 pass=$6 start=$7 end=$8
  # shellcheck disable=SC2086
  openssl req -new -newkey $keyopts -nodes -keyout "$file.key" -out "$file.csr" -subj "/O=River Lab/CN=$cn" 2>/dev/null
  openssl ca -batch -config "$issuer.cnf" -cert "$issuer.pem" -keyfile "$issuer.key" -in "$file.csr" -out "$file.pem" \
    -notext -startdate "$start" -enddate "$end" -extfile "$ext" 2>/dev/null
  openssl pkcs12 -export -inkey "$file.key" -in "$file.pem" -out "$file.p12" -passout "pass:$pass"
}
ec="ec -pkeyopt ec_paramgen_curve:P-256"
ca lab-ca
ca rogue-ca
person ann "Ann Analyst" "$ec" lab-ca signer.cnf ann-secret 20240101000000Z 20340101000000Z
person rob "Rob Reviewer" "rsa:2048" lab-ca signer.cnf rob-secret 20240101000000Z 20340101000000Z
person rogue-ann "Ann Analyst" "$ec" rogue-ca signer.cnf ann-secret 20240101000000Z 20340101000000Z
person sam "Sam Server" "$ec" lab-ca server.cnf sam-secret 20240101000000Z 20340101000000Z
person eve "Eve Expired" "$ec" lab-ca signer.cnf eve-secret 20200101000000Z 20210101000000Z
openssl pkcs12 -export -inkey lab-ca.key -in lab-ca.pem -out ca.p12 -passout pass:ca-secret
chmod 600 ./*.p12 ./*.key
