# Sourced first by every script with the script's arguments: -h or --help prints the script's opening
# comment (what it does and how to call it) and exits before the script does anything else.
case "${1:-}" in
  -h | --help)
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
    exit 0
    ;;
esac
