# Mbed TLS, which the stand-in puts behind the TLS package. It is never part of the product.

set(MBEDTLS_DIR ${PROJECT_SOURCE_DIR}/build/tools/mbedtls)
execute_process(COMMAND ${SCRIPTS_DIR}/fetch-mbedtls.sh ${MBEDTLS_DIR} COMMAND_ERROR_IS_FATAL ANY)

file(GLOB mbedtls_sources ${MBEDTLS_DIR}/library/*.c)
add_library(mbedtls STATIC ${mbedtls_sources})
target_compile_options(mbedtls PRIVATE -O1 -w)
target_include_directories(mbedtls SYSTEM PUBLIC ${MBEDTLS_DIR}/include)
