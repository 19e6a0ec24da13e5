#!/usr/bin/env bash
# Sets up a CUPS queue "PDF" that prints into PDF files under ~/PDF and makes it the
# system's default printer, for cups_print_test (which skips without it). Starts cupsd
# when it is not running, as on a machine without a service manager.
set -euo pipefail
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
if [ ! -f "$ppd" ]; then
  echo "cups-pdf is not installed (scripts/deps.sh installs it)" >&2
  exit 1
fi
if ! lpstat -r 2>/dev/null | grep -q "scheduler is running"; then
  $sudo /usr/sbin/cupsd
  for _ in $(seq 20); do lpstat -r 2>/dev/null | grep -q "scheduler is running" && break; sleep 0.5; done
fi
$sudo lpadmin -p PDF -v cups-pdf:/ -E -P "$ppd" 2>/dev/null
$sudo lpadmin -d PDF
lpstat -d
