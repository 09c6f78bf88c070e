/* SPDX-License-Identifier: MIT */
/*
 * Runs a program as a kernel without the sandbox's mechanisms would: a
 * seccomp filter makes the Landlock calls fail with ENOSYS (and
 * close_range, as on a kernel old enough to lack both), or installing a
 * seccomp filter fail with EINVAL (as under qemu-user), or both; or, as
 * Red Hat's 9 kernels do, refuses with EINVAL every ruleset that carries
 * scopes (the only ones 24 bytes long).  The others also refuse to drop
 * capabilities, to close a range of descriptors or to lower a limit:
 * "only-filter" with no Landlock, which leaves the program's own seccomp
 * filter alone, "only-landlock" with no seccomp, "none" with neither.
 *
 * usage: nosandbox landlock|seccomp|both|scope|only-filter|only-landlock|none
 *        PROGRAM [ARG...]
 */
#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

/* The low half of a 64-bit argument. */
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define ARG(n) (offsetof(struct seccomp_data, args[n]) + 4)
#else
#define ARG(n) offsetof(struct seccomp_data, args[n])
#endif

#define LOAD(where) BPF_STMT(BPF_LD | BPF_W | BPF_ABS, (where))
#define FAIL(nr, err) \
	BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (nr), 0, 1), \
	BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (err))
#define ALLOW BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)

static struct sock_filter no_landlock[] = {
	LOAD(offsetof(struct seccomp_data, nr)),
	FAIL(__NR_landlock_create_ruleset, ENOSYS),
	FAIL(__NR_landlock_add_rule, ENOSYS),
	FAIL(__NR_landlock_restrict_self, ENOSYS),
	FAIL(__NR_close_range, ENOSYS),
	ALLOW,
};

static struct sock_filter no_seccomp[] = {
	LOAD(offsetof(struct seccomp_data, nr)),
	FAIL(__NR_seccomp, EINVAL),
	BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_prctl, 0, 3),
	LOAD(ARG(0)),
	FAIL(PR_SET_SECCOMP, EINVAL),
	ALLOW,
};

static struct sock_filter no_scope[] = {
	LOAD(offsetof(struct seccomp_data, nr)),
	BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_landlock_create_ruleset, 0, 3),
	LOAD(ARG(1)),
	FAIL(24, EINVAL),
	ALLOW,
};

static struct sock_filter no_limits[] = {
	LOAD(offsetof(struct seccomp_data, nr)),
	FAIL(__NR_capset, EPERM),
#ifdef __NR_setrlimit
	FAIL(__NR_setrlimit, EPERM),
#endif
	/* Only the process's own limits: a pid of 0. */
	BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_prlimit64, 0, 3),
	LOAD(ARG(0)),
	BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
	BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
	LOAD(offsetof(struct seccomp_data, nr)),
	FAIL(__NR_close_range, EPERM),
	ALLOW,
};

static int install(struct sock_filter *f, size_t n)
{
	struct sock_fprog prog = {(unsigned short)n, f};

	return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog, 0, 0);
}

int main(int argc, char *argv[])
{
	const char *mode = argc > 2 ? argv[1] : "";
	int filter = !strcmp(mode, "only-filter"), ruleset = !strcmp(mode, "only-landlock");
	int limits = filter || ruleset || !strcmp(mode, "none");
	int landlock = (limits && !ruleset) || !strcmp(mode, "landlock") || !strcmp(mode, "both");
	int seccomp = (limits && !filter) || !strcmp(mode, "seccomp") || !strcmp(mode, "both");
	int scope = !strcmp(mode, "scope");

	if (!landlock && !seccomp && !scope) {
		fputs("usage: nosandbox landlock|seccomp|both|scope|only-filter|only-landlock|none"
		      " PROGRAM [ARG...]\n", stderr);
		return 2;
	}
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
	    (landlock && install(no_landlock, sizeof no_landlock / sizeof *no_landlock) != 0) ||
	    (scope && install(no_scope, sizeof no_scope / sizeof *no_scope) != 0) ||
	    (limits && install(no_limits, sizeof no_limits / sizeof *no_limits) != 0) ||
	    /* Last, as it refuses the filters after it. */
	    (seccomp && install(no_seccomp, sizeof no_seccomp / sizeof *no_seccomp) != 0)) {
		perror("nosandbox: seccomp");
		return 77;
	}
	execv(argv[2], argv + 2);
	perror(argv[2]);
	return 127;
}
