// SPDX-License-Identifier: MIT
// Once its input is open, the process keeps only what converting it
// needs: reading the input, writing standard output and error, memory,
// and exiting.  A seccomp allowlist says so; Landlock, the capability
// drop and the limits stay behind it in case the filter is missing or
// wrong.  Best effort: a kernel without one of them, or one that refuses
// a step, leaves the conversion exactly as it was.
#include "sandbox.h"

#ifdef TRELVIN_SANDBOX

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// Landlock's values are stable kernel ABI, and the running kernel may know
// more of it than the headers the build found: what they lack is defined
// here.
#ifndef LANDLOCK_CREATE_RULESET_VERSION
#define LANDLOCK_CREATE_RULESET_VERSION (1U << 0)
#endif

namespace {

// The ruleset attribute is three 64-bit words: file-system rights (ABI 1),
// TCP rights (ABI 4) and scopes (ABI 6).  A kernel takes only the words
// that its ABI knows of.
constexpr uint64_t fs_rights_abi1 = (1ULL << 13) - 1; // execute .. make_sym
constexpr uint64_t fs_refer = 1ULL << 13;             // ABI 2
constexpr uint64_t fs_truncate = 1ULL << 14;          // ABI 3
constexpr uint64_t fs_ioctl_dev = 1ULL << 15;         // ABI 5
constexpr uint64_t net_tcp_bind_connect = 3;          // ABI 4
constexpr uint64_t scope_abstract_unix = 1;           // ABI 6
constexpr uint64_t scope_signal = 2;                  // ABI 6
constexpr int newest_known_abi = 7;

// The parts of a ruleset that a kernel may refuse though its ABI claims
// them (Red Hat's 9 kernels report ABI 6 and refuse the signal scope),
// newest first: each refusal leaves out one more, so that the kernel
// keeps every part it does take.
constexpr uint64_t step_down[][3] = {
	{0, 0, scope_signal},
	{0, 0, scope_abstract_unix},
	{0, net_tcp_bind_connect, 0},
	{fs_ioctl_dev, 0, 0},
	{fs_truncate, 0, 0},
	{fs_refer, 0, 0},
};

#if defined(__NR_landlock_create_ruleset) && defined(__NR_landlock_restrict_self)
long create_ruleset(const uint64_t attr[3])
{
	size_t words = attr[2] ? 3 : attr[1] ? 2 : 1;

	return syscall(__NR_landlock_create_ruleset, attr, words * sizeof attr[0], 0);
}

// Leaves part out of attr; false if attr had none of it.
bool leave_out(uint64_t attr[3], const uint64_t part[3])
{
	bool had = false;

	for (int i = 0; i < 3; i++) {
		had = had || (attr[i] & part[i]);
		attr[i] &= ~part[i];
	}
	return had;
}

// Handles every right the running kernel takes and grants none, so that
// nothing can be opened, created, run, bound, connected or signalled from
// here on; open descriptors keep working.
void restrict_landlock()
{
	uint64_t attr[3] = {fs_rights_abi1, 0, 0};
	long abi = syscall(__NR_landlock_create_ruleset, nullptr, 0,
	                   LANDLOCK_CREATE_RULESET_VERSION);

	// ENOSYS or EOPNOTSUPP: no Landlock here.
	if (abi < 1)
		return;
	if (abi > newest_known_abi)
		abi = newest_known_abi;
	if (abi >= 2)
		attr[0] |= fs_refer;
	if (abi >= 3)
		attr[0] |= fs_truncate;
	if (abi >= 4)
		attr[1] = net_tcp_bind_connect;
	if (abi >= 5)
		attr[0] |= fs_ioctl_dev;
	if (abi >= 6)
		attr[2] = scope_abstract_unix | scope_signal;
	long fd = create_ruleset(attr);
	for (const auto &part : step_down)
		if (fd < 0 && leave_out(attr, part))
			fd = create_ruleset(attr);
	if (fd < 0)
		return;
	(void)syscall(__NR_landlock_restrict_self, fd, 0);
	(void)close(static_cast<int>(fd));
}
#else
void restrict_landlock()
{
}
#endif

// The audit architecture of this build's system calls: the filter must
// refuse calls made through another one, where the numbers differ.
#if defined(__x86_64__) && !defined(__ILP32__)
#define SANDBOX_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__i386__)
#define SANDBOX_AUDIT_ARCH AUDIT_ARCH_I386
#elif defined(__aarch64__) && defined(__AARCH64EL__)
#define SANDBOX_AUDIT_ARCH AUDIT_ARCH_AARCH64
#elif defined(__arm__) && defined(__ARMEL__) && defined(__ARM_EABI__)
#define SANDBOX_AUDIT_ARCH AUDIT_ARCH_ARM
#elif defined(__s390x__)
#define SANDBOX_AUDIT_ARCH AUDIT_ARCH_S390X
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
#define SANDBOX_AUDIT_ARCH AUDIT_ARCH_PPC64LE
#elif defined(__riscv) && __riscv_xlen == 64
#define SANDBOX_AUDIT_ARCH AUDIT_ARCH_RISCV64
#elif defined(__mips__) && defined(_MIPS_SIM)
// Each MIPS ABI numbers its calls apart, and is an architecture of its own.
#if _MIPS_SIM == _ABI64
#define SANDBOX_MIPS_ARCH AUDIT_ARCH_MIPS64
#elif _MIPS_SIM == _ABIN32
#define SANDBOX_MIPS_ARCH AUDIT_ARCH_MIPS64N32
#elif _MIPS_SIM == _ABIO32
#define SANDBOX_MIPS_ARCH AUDIT_ARCH_MIPS
#endif
#if defined(SANDBOX_MIPS_ARCH) && defined(__MIPSEL__)
#define SANDBOX_AUDIT_ARCH (SANDBOX_MIPS_ARCH | __AUDIT_ARCH_LE)
#elif defined(SANDBOX_MIPS_ARCH)
#define SANDBOX_AUDIT_ARCH SANDBOX_MIPS_ARCH
#endif
#endif

#ifdef SANDBOX_AUDIT_ARCH
// Where the low half of argument N is: descriptors, pids and protection
// bits all fit in it.
constexpr uint32_t arg(int n)
{
	return static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * n +
	                             (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0));
}

#define LOAD(where) BPF_STMT(BPF_LD | BPF_W | BPF_ABS, (where))
#define RET_ALLOW BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)
// Refused calls return an error rather than kill, so an unforeseen one
// ends as an ordinary failure.
#define RET_REFUSE BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM)
// ALLOW(NR): the call NR is allowed.
#define ALLOW(nr) BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (nr), 0, 1), RET_ALLOW
// ALLOW_IF(NR, ARG, A, B): NR is allowed when argument ARG is A or B.
#define ALLOW_IF(nr, n, a, b) \
	BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (nr), 0, 5), LOAD(arg(n)), \
	BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (a), 2, 0), \
	BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (b), 1, 0), RET_REFUSE, RET_ALLOW
// ALLOW_UNLESS(NR, ARG, BITS): NR is allowed when argument ARG has none
// of BITS.
#define ALLOW_UNLESS(nr, n, bits) \
	BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (nr), 0, 4), LOAD(arg(n)), \
	BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, (bits), 1, 0), RET_ALLOW, RET_REFUSE

// Every call the conversion makes from here to its exit, on each path
// (success, every failure, a full or closed output, out of memory, an
// abort), and nothing else: no file, process, signal to another, socket,
// terminal control, new memory to run, or descriptor but these.
void restrict_seccomp(int input)
{
	const uint32_t in = static_cast<uint32_t>(input);
	const uint32_t self = static_cast<uint32_t>(getpid());
	sock_filter filter[] = {
		LOAD(offsetof(seccomp_data, arch)),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SANDBOX_AUDIT_ARCH, 1, 0),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
		LOAD(offsetof(seccomp_data, nr)),
#ifdef __x86_64__
		// The x32 calls share the architecture, marked by this bit.
		BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
#endif
		// The parser reading its input; readv is how musl's stdio reads.
		ALLOW_IF(__NR_read, 0, in, in),
		ALLOW_IF(__NR_readv, 0, in, in),
		// The output and the diagnostics; writev is musl's stdio and
		// glibc's message before an abort.
		ALLOW_IF(__NR_write, 0, STDOUT_FILENO, STDERR_FILENO),
		ALLOW_IF(__NR_writev, 0, STDOUT_FILENO, STDERR_FILENO),
		// fclose(stdout), which must report a failed last write.
		ALLOW_IF(__NR_close, 0, STDOUT_FILENO, STDOUT_FILENO),
		// malloc, realloc and free, never with memory that can run.
		ALLOW(__NR_brk),
#if defined(__s390x__)
		// s390x passes mmap's arguments in memory, out of the filter's
		// sight.
		ALLOW(__NR_mmap),
#elif defined(__NR_mmap) && !defined(__i386__)
		ALLOW_UNLESS(__NR_mmap, 2, PROT_EXEC),
#endif
#ifdef __NR_mmap2
		ALLOW_UNLESS(__NR_mmap2, 2, PROT_EXEC),
#endif
		ALLOW(__NR_mremap),
		ALLOW(__NR_munmap),
		// glibc's malloc takes a random key at its first call.
		ALLOW(__NR_getrandom),
		// Exit, after success or failure; exit only where exit_group
		// is refused, which it is not.
		ALLOW(__NR_exit_group),
		ALLOW(__NR_exit),
		// An abort (a failed fortify check, a corrupt heap) signals the
		// process itself; glibc asks for its own pid and thread id first,
		// musl uses tkill.  Blocking signals is refused: the abort does
		// without, and a process that blocks none can always be stopped.
		ALLOW(__NR_getpid),
		ALLOW(__NR_gettid),
		ALLOW_IF(__NR_tgkill, 0, self, self),
		ALLOW_IF(__NR_tkill, 0, self, self),
#ifdef __SANITIZE_ADDRESS__
		// AddressSanitizer reads the signal stack before every call that
		// does not return, exit among them: test builds only.
		ALLOW(__NR_sigaltstack),
#endif
		RET_REFUSE,
	};
	sock_fprog prog = {sizeof filter / sizeof filter[0], filter};

	// EINVAL where seccomp is missing, as under qemu-user.
	(void)prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog, 0, 0);
}
#else
void restrict_seccomp(int)
{
}
#endif

// Without capabilities, not even root can lift the limits below again.
void drop_capabilities()
{
	__user_cap_header_struct head = {_LINUX_CAPABILITY_VERSION_3, 0};
	__user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};

	(void)syscall(__NR_capset, &head, none);
}

// Closes the descriptors FIRST to LAST: in one call since Linux 5.9, or
// one by one up to a bound, which a descriptor past 4095 outlives (the
// filter still keeps it from being used); 4096 calls cost about 0.3 ms.
void close_range_of(unsigned first, unsigned last)
{
	if (first > last)
		return;
#ifdef __NR_close_range
	if (syscall(__NR_close_range, first, last, 0) == 0 || errno != ENOSYS)
		return;
#endif
	long open_max = sysconf(_SC_OPEN_MAX);
	unsigned bound = open_max > 0 && open_max < 4096 ? static_cast<unsigned>(open_max) : 4096;

	for (unsigned fd = first; fd <= last && fd < bound; fd++)
		(void)close(static_cast<int>(fd));
}

// A descriptor the parent left open (a pipe, a socket, a directory) is a
// way out that no limit closes: all go but the standard three and the
// input.
void close_inherited(int input)
{
	const unsigned in = static_cast<unsigned>(input);

	if (in > 2) {
		close_range_of(3, in - 1);
		close_range_of(in + 1, ~0U);
	} else {
		close_range_of(3, ~0U);
	}
}

// No new descriptor of any kind: no file, socket, pidfd or io_uring ring,
// whatever the call that would make it; and no new process.  Root in the
// first user namespace is exempt from the process limit, not from the
// others.
void limit_resources()
{
	const rlimit none = {0, 0};

	(void)setrlimit(RLIMIT_NPROC, &none);
	(void)setrlimit(RLIMIT_NOFILE, &none);
}

} // namespace

// Each step that the kernel refuses is left out: converting the input is
// worth more than any one layer.  Each step needs calls that the ones
// after it forbid, so the filter comes last.
void enter_sandbox(int input)
{
	// Landlock and seccomp need it; it also keeps a set-user-ID program
	// from running.
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
		restrict_landlock();
	drop_capabilities();
	close_inherited(input);
	limit_resources();
	restrict_seccomp(input);
}

#else

void enter_sandbox(int)
{
}

#endif
