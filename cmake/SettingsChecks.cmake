# Checks of the values built into the program. Each sets <out> to what is wrong with the value,
# or to "" when it may be built in. The values end up inside C++ string literals, so nothing that
# could end or change such a literal (a quote, a backslash, a control character) gets through.

# An https address of a host (a name, IPv4 address or bracketed IPv6 address) with an optional
# port, and nothing after it.
function(tarn_check_service_url out url)
  set(host "([A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]+\\])")
  if(url MATCHES "^https://${host}(:[0-9]+)?$")
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} "TARN_SERVICE_URL must be https:// and a host (letters, digits, '.', '-', or a bracketed \
IPv6 address) with an optional :port, and no path, trailing '/', quote, backslash, blank or control \
character; got '${url}'" PARENT_SCOPE)
  endif()
endfunction()

# 64 lower-case hexadecimal digits, the form the built-in key is written in.
function(tarn_check_public_key out key)
  string(REPEAT "[0-9a-f]" 64 digits)
  if(key MATCHES "^${digits}$")
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} "TARN_SERVICE_PUBLIC_KEY must be 64 lower-case hexadecimal digits; got '${key}'" PARENT_SCOPE)
  endif()
endfunction()

# 14 characters: a release number (major.minor.patch), '-' and 8 hexadecimal digits.
function(tarn_check_version out version)
  string(REPEAT "[0-9a-fA-F]" 8 commit)
  string(LENGTH "${version}" length)
  if(length EQUAL 14 AND version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+-${commit}$")
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} "TARN_LAUNCHER_VERSION must be 14 characters: a release number such as 1.2.0, '-' and 8 \
hexadecimal digits; got '${version}'" PARENT_SCOPE)
  endif()
endfunction()
