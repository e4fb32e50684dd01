"""Canonicalises URLs and prints their parts.

Usage: url_parts.py URL...
"""

import sys

import skiffline


def main() -> int:
    if len(sys.argv) < 2:
        print("usage: url_parts.py URL...", file=sys.stderr)
        return 2
    failures = 0
    for url in sys.argv[1:]:
        parts = skiffline.URLParts()
        if not parts.Canonicalize(url, 0):
            print(url + ": not a URL")
            failures += 1
            continue
        print(url)
        print("  scheme %s (%d)" % (parts.SchemeName, parts.SchemeType))
        print("  host   %s" % parts.HostName)
        print("  port   %d" % parts.Port)
        print("  user   %s" % parts.UserName)
        print("  path   %s" % parts.UrlPath)
        print("  extra  %s" % parts.ExtraInfo)
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
