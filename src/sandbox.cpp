// SPDX-License-Identifier: MIT
// Once its input and output are open, the process gives up every right
// that a fault in the parser or the generator could abuse: opening files,
// running programs, networking, signalling or tracing other processes.
// Best effort: a kernel without Landlock or seccomp, or one that refuses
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
// here on; open descriptors keep working.  True when that includes
// signals, the one thing left for a seccomp filter to refuse.
bool restrict_landlock()
{
	uint64_t attr[3] = {fs_rights_abi1, 0, 0};
	long abi = syscall(__NR_landlock_create_ruleset, nullptr, 0,
	                   LANDLOCK_CREATE_RULESET_VERSION);

	// ENOSYS or EOPNOTSUPP: no Landlock here.
	if (abi < 1)
		return false;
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
		return false;
	bool restricted = syscall(__NR_landlock_restrict_self, fd, 0) == 0;
	(void)close(static_cast<int>(fd));
	return restricted && (attr[2] & scope_signal);
}
#else
bool restrict_landlock()
{
	return false;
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
// Where a pid is: the low half of the first argument.
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr uint32_t first_arg = offsetof(seccomp_data, args) + 4;
#else
constexpr uint32_t first_arg = offsetof(seccomp_data, args);
#endif

// Refused calls return an error rather than kill, so an unforeseen one
// ends as an ordinary failure.
#define REFUSE BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM)
// DENY(NR): the call NR fails.
#define DENY(nr) BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (nr), 0, 1), REFUSE
// DENY_OTHERS(NR): the call NR fails unless it names this process, so a
// fatal signal the process sends itself still ends it as it should.
#define DENY_OTHERS(nr) \
	BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (nr), 0, 4), \
	BPF_STMT(BPF_LD | BPF_W | BPF_ABS, first_arg), \
	BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, self, 1, 0), \
	REFUSE, \
	BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)

// For a kernel whose Landlock is missing or leaves signals open: what
// Landlock would refuse but for files, and what the descriptor limit
// already refuses, in case it is lifted.
void restrict_seccomp()
{
	const uint32_t self = static_cast<uint32_t>(getpid());
	sock_filter filter[] = {
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SANDBOX_AUDIT_ARCH, 1, 0),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __x86_64__
		// The x32 calls share the architecture, marked by this bit.
		BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
#endif
		DENY(__NR_socket),
		DENY(__NR_socketpair),
#ifdef __NR_socketcall
		DENY(__NR_socketcall),
#endif
#ifdef __NR_io_uring_setup
		// A ring makes sockets and opens files without those calls.
		DENY(__NR_io_uring_setup),
		DENY(__NR_io_uring_enter),
		DENY(__NR_io_uring_register),
#endif
		DENY(__NR_execve),
#ifdef __NR_execveat
		DENY(__NR_execveat),
#endif
		DENY(__NR_ptrace),
		DENY(__NR_process_vm_readv),
		DENY(__NR_process_vm_writev),
#ifdef __NR_pidfd_getfd
		DENY(__NR_pidfd_getfd),
#endif
#ifdef __NR_pidfd_send_signal
		DENY(__NR_pidfd_send_signal),
#endif
		DENY_OTHERS(__NR_kill),
		DENY_OTHERS(__NR_tkill),
		DENY_OTHERS(__NR_tgkill),
		DENY_OTHERS(__NR_rt_sigqueueinfo),
		DENY_OTHERS(__NR_rt_tgsigqueueinfo),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
	};
	sock_fprog prog = {sizeof filter / sizeof filter[0], filter};

	// EINVAL where seccomp is missing, as under qemu-user.
	(void)prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog, 0, 0);
}
#else
void restrict_seccomp()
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
// worth more than any one layer.  Where Landlock holds everything, the
// process pays for no seccomp filter, whose set-up costs more than all
// the rest.  The descriptor limit comes last, as every step before it
// may need a descriptor.
void enter_sandbox()
{
	// Landlock and seccomp need it; it also keeps a set-user-ID program
	// from running.
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && !restrict_landlock())
		restrict_seccomp();
	drop_capabilities();
	limit_resources();
}

#else

void enter_sandbox()
{
}

#endif
