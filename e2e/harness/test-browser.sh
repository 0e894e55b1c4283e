#!/usr/bin/env bash
# Stands in for the system's web browser in the end-to-end tests: follows the
# redirects that start at the given URL (the stand-in auth service, then the
# web app's callback page) and, like a browser meeting a nelochat: link, hands
# the final URL to velka-chat. Each step is appended to $VELKA_TEST_BROWSER_LOG.
set -euo pipefail
url=$1
log=${VELKA_TEST_BROWSER_LOG:-/dev/null}
cacert="${XDG_CACHE_HOME:-$HOME/.cache}/velka-devstack/cert.pem"

echo "open $url" >>"$log"
for _ in $(seq 10); do
  case "$url" in
    nelochat:*)
      echo "launch $url" >>"$log"
      # The app's inspector port belongs to the instance under test.
      env -u WEBKIT_INSPECTOR_SERVER "$VELKA_TEST_BROWSER_APP" "$url" >>"$log" 2>&1
      echo "exit $?" >>"$log"
      exit 0 ;;
  esac
  next=$(curl --silent --show-error --cacert "$cacert" --output /dev/null --write-out '%{redirect_url}' "$url")
  if [ -z "$next" ]; then
    echo "stop: no redirect from $url" >>"$log"
    exit 1
  fi
  echo "redirect $next" >>"$log"
  url=$next
done
echo "stop: too many redirects" >>"$log"
exit 1
